velkarn_cartridge(NAME clock_ticks SOURCES clock_ticks/clock_ticks.s RUNTIME TYPE 0x10 RAM_BANKS 1)
velkarn_cartridge_test(NAME clock_ticks FRAMES 200)
