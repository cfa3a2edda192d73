velkarn_cartridge(NAME mbc5 SOURCES mbc5/mbc5.s RUNTIME STAMP
  TYPE 0x1B BANKS 512 RAM_BANKS 16)
velkarn_cartridge_test(NAME mbc5 FRAMES 60)
