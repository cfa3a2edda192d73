velkarn_cartridge(NAME lcd SOURCES lcd/lcd.s RUNTIME)
velkarn_cartridge_test(NAME lcd FRAMES 200)
