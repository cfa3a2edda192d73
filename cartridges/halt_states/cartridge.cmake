velkarn_cartridge(NAME halt_states SOURCES halt_states/halt_states.s RUNTIME)
velkarn_cartridge_test(NAME halt_states FRAMES 60)
