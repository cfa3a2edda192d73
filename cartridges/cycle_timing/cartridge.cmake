velkarn_cartridge(NAME cycle_timing SOURCES cycle_timing/cycle_timing.s RUNTIME)
velkarn_cartridge_test(NAME cycle_timing FRAMES 60)
