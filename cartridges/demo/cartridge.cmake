# The bundled demo: what `make run` plays.  MBC1, four banks, tiles in bank 1
# and the scenery in bank 2; a colour cartridge that also runs in monochrome.
velkarn_cartridge(NAME demo SOURCES demo/demo.s demo/tiles.s demo/maps.s
  TYPE 0x01 BANKS 4 COLOUR CODE_BANKS 1 2
  LINK_FLAGS -b _CODE=0x0200 -b _OAM=0xC000 -b _DATA=0xC100)
