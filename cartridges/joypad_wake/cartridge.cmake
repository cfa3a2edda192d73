velkarn_cartridge(NAME joypad_wake SOURCES joypad_wake/joypad_wake.s RUNTIME)
velkarn_cartridge_test(NAME joypad_wake FRAMES 200 PRESSES 20:start 40:a 60:down)
