# The bench cartridges: screens that keep the LCD and the renderers busy
# the way games do, measured by `make bench` (tools/bench.sh).
set(bench_link -b _CODE=0x0200 -b _OAM=0xC000 -b _DATA=0xC100)
velkarn_cartridge(NAME bench_window_still SOURCES bench/window.s bench/window_still.s bench/common.s
  LINK_FLAGS ${bench_link})
velkarn_cartridge(NAME bench_window_busy SOURCES bench/window.s bench/window_busy.s bench/common.s
  LINK_FLAGS ${bench_link})
velkarn_cartridge(NAME bench_colour_map SOURCES bench/colour_map.s bench/common.s COLOUR
  LINK_FLAGS ${bench_link})
velkarn_cartridge(NAME bench_pattern SOURCES bench/pattern.s bench/common.s
  LINK_FLAGS ${bench_link})
# Each runs in the suite for a few seconds of frames, which fails if it
# meets an undefined opcode.
foreach(bench window_still window_busy colour_map pattern)
  if(VELKARN_TESTS)
    get_property(image GLOBAL PROPERTY VELKARN_CARTRIDGE_IMAGE_bench_${bench})
    add_test(NAME cart.bench_${bench} COMMAND velkarn-headless --frames 300 ${image})
    set_tests_properties(cart.bench_${bench} PROPERTIES LABELS cartridges TIMEOUT 300)
  endif()
endforeach()
