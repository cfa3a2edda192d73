velkarn_cartridge(NAME serial SOURCES serial/serial.s RUNTIME)
velkarn_cartridge_test(NAME serial FRAMES 60)
