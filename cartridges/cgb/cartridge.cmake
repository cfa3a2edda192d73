velkarn_cartridge(NAME cgb SOURCES cgb/cgb.s RUNTIME COLOUR)
velkarn_cartridge_test(NAME cgb FRAMES 60)
