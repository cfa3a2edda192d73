velkarn_cartridge(NAME start_up SOURCES start_up/start_up.s RUNTIME)
velkarn_cartridge_test(NAME start_up FRAMES 30)
velkarn_cartridge(NAME start_up_colour SOURCES start_up/start_up.s RUNTIME COLOUR)
velkarn_cartridge_test(NAME start_up_colour FRAMES 30)
