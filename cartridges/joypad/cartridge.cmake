velkarn_cartridge(NAME joypad SOURCES joypad/joypad.s RUNTIME)
velkarn_cartridge_test(NAME joypad FRAMES 200
  PRESSES 30:right+a 60:up+down+left+start+select+b)
