velkarn_cartridge(NAME mbc3 SOURCES mbc3/mbc3.s RUNTIME STAMP
  TYPE 0x13 BANKS 128 RAM_BANKS 4)
velkarn_cartridge_test(NAME mbc3 FRAMES 60)
