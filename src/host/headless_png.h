// Writes the frame buffer as a true-colour PNG.
#pragma once

bool headless_write_png(const char* path);
