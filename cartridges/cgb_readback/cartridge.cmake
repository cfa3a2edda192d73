velkarn_cartridge(NAME cgb_readback SOURCES cgb_readback/cgb_readback.s RUNTIME COLOUR)
velkarn_cartridge_test(NAME cgb_readback FRAMES 60)
