// The picture check of a headless run: the reference read before the run,
// the last frame compared with it, the count printed and the difference
// picture written.
#pragma once
#include <cstdint>

// Reads the --expect picture; false, after the reason, when it cannot.
bool expect_load_reference();
// Compares frame (native pixels) with the reference in the mode the
// cartridge asks for, or byte for byte with --expect-exact.
void expect_check_picture(const uint16_t* frame);
