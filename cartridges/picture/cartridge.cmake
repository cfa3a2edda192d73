velkarn_cartridge(NAME picture SOURCES picture/picture.s)
