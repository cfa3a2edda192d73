velkarn_cartridge(NAME timer SOURCES timer/timer.s RUNTIME)
velkarn_cartridge_test(NAME timer FRAMES 300)
