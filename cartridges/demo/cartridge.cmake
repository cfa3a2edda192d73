# The bundled demo: what `make run` plays.  MBC1, four banks, tiles in bank 1
# and the scenery in bank 2; a colour cartridge that also runs in monochrome.
velkarn_cartridge(NAME demo SOURCES demo/demo.s demo/tiles.s demo/maps.s
  TYPE 0x01 BANKS 4 COLOUR CODE_BANKS 1 2
  LINK_FLAGS -b _CODE=0x0200 -b _OAM=0xC000 -b _DATA=0xC100)
if(VELKARN_TESTS)
  add_test(NAME cart.demo
    COMMAND ${CMAKE_COMMAND} -DHEADLESS=$<TARGET_FILE:velkarn-headless>
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -DIMAGE=${CMAKE_CURRENT_BINARY_DIR}/demo/demo.gbc
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo/check
            -P ${CMAKE_CURRENT_LIST_DIR}/check_demo.cmake)
  set_tests_properties(cart.demo PROPERTIES LABELS cartridges TIMEOUT 300)
endif()
