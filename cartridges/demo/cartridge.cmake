# The bundled demo: what `make run` plays.  MBC1, four banks, tiles in bank 1
# and the scenery in bank 2; a colour cartridge that also runs in monochrome.
velkarn_cartridge(NAME demo SOURCES demo/demo.s demo/tiles.s demo/maps.s
  TYPE 0x01 BANKS 4 COLOUR CODE_BANKS 1 2
  LINK_FLAGS -b _CODE=0x0200 -b _OAM=0xC000 -b _DATA=0xC100)
# The presses of the demo's play in check_demo.cmake, one frame number and
# button set each, held for 5 frames: Start at 280 pauses, at 360 resumes.
set(demo_play 30:right 60:right+a 90:down+a 120:b 150:left+up 180:select 200:a
              240:b+right 280:start 300:a+up 360:start 380:a)
if(VELKARN_TESTS)
  # The schedule comparison runs that play.
  set(demo_run --frames 420)
  foreach(press ${demo_play})
    list(APPEND demo_run --press ${press})
  endforeach()
  set_property(GLOBAL PROPERTY VELKARN_CARTRIDGE_RUN_demo ${demo_run})
  string(REPLACE ";" "," demo_play_argument "${demo_play}")
  add_test(NAME cart.demo
    COMMAND ${CMAKE_COMMAND} -DHEADLESS=$<TARGET_FILE:velkarn-headless>
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -DIMAGE=${CMAKE_CURRENT_BINARY_DIR}/demo/demo.gbc
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/demo/check
            -DPLAY=${demo_play_argument}
            -P ${CMAKE_CURRENT_LIST_DIR}/check_demo.cmake)
  set_tests_properties(cart.demo PROPERTIES LABELS cartridges TIMEOUT 300)
endif()
