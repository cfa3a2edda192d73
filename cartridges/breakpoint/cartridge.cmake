velkarn_cartridge(NAME breakpoint_pass SOURCES breakpoint/pass.s RUNTIME TYPE 0x10 RAM_BANKS 1)
velkarn_cartridge(NAME breakpoint_fail SOURCES breakpoint/fail.s RUNTIME)
velkarn_cartridge_test(NAME breakpoint_pass FRAMES 300 BREAKPOINT)
velkarn_cartridge_test(NAME breakpoint_fail FRAMES 300 BREAKPOINT WILL_FAIL)
