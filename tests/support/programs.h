// Which programs this build has: a cross build without an SDL for its
// target has velkarn-headless only, and the tests of velkarn skip there.
#pragma once
#include <gtest/gtest.h>

#define SKIP_WITHOUT_SDL_PROGRAM()                                                \
    do {                                                                          \
        if (!VELKARN_SDL_PROGRAM) GTEST_SKIP() << "this build has no velkarn program"; \
    } while (0)
