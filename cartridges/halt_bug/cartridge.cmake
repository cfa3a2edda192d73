velkarn_cartridge(NAME halt_bug SOURCES halt_bug/halt_bug.s RUNTIME)
velkarn_cartridge_test(NAME halt_bug FRAMES 60)
