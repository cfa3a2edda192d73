# Scenes of the picture as the console draws it: still pictures that
# tests/video/scenes_test.cpp checks pixel by pixel, and a self-checking
# load with the display off.
velkarn_cartridge(NAME line_rules SOURCES scenes/line_rules.s scenes/load.s RUNTIME)
velkarn_cartridge(NAME colour_zero SOURCES scenes/colour_zero.s scenes/load.s RUNTIME COLOUR)
velkarn_cartridge(NAME edges SOURCES scenes/edges.s scenes/load.s RUNTIME)
velkarn_cartridge(NAME edges_colour SOURCES scenes/edges.s scenes/load.s RUNTIME COLOUR)
velkarn_cartridge(NAME display_off SOURCES scenes/display_off.s RUNTIME)
velkarn_cartridge_test(NAME display_off FRAMES 100)
