velkarn_cartridge(NAME halt_timer SOURCES halt_timer/halt_timer.s RUNTIME)
velkarn_cartridge_test(NAME halt_timer FRAMES 60)
