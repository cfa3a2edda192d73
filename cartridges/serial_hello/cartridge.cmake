velkarn_cartridge(NAME serial_hello SOURCES serial_hello/hello.s)
