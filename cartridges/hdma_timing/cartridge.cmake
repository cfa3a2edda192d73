velkarn_cartridge(NAME hdma_timing SOURCES hdma_timing/hdma_timing.s RUNTIME COLOUR)
velkarn_cartridge_test(NAME hdma_timing FRAMES 120)
