# The start-up VRAM as the screen shows it (tests/video/scenes_test.cpp
# checks the first frame pixel by pixel against the header's logo).
velkarn_cartridge(NAME start_up_vram SOURCES start_up_vram/start_up_vram.s)
