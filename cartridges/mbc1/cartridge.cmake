velkarn_cartridge(NAME mbc1 SOURCES mbc1/mbc1.s RUNTIME STAMP
  TYPE 0x03 BANKS 128 RAM_BANKS 4)
velkarn_cartridge_test(NAME mbc1 FRAMES 60)
