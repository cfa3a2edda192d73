// Test support: runs of the velkarn program with sdl_probe.c preloaded, which
// notes every SDL_Init, SDL_SetVideoMode and SDL_Quit in a log file, so that a
// test can tell whether a way out of the program shut SDL down.  A cross
// build has no probe (its programs run under an emulator).
#pragma once
#include <string>
#include <vector>

#include "support/scratch.h"

struct sdl_probe {
    scratch_folder folder;

    static bool available();
    // The child's environment: extra plus what preloads the probe.  The
    // sanitizer runtime would refuse to come after a preloaded library
    // without its link-order check turned off.
    std::vector<std::string> env(std::vector<std::string> extra = {}) const;
    // The lines noted so far, "init\nmode\nquit\n" for a run that opened the
    // screen and shut SDL down.
    std::string seen() const;
};
