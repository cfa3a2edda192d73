// Shared pieces of the bad-input tests: the programs this build has and the
// test for a sanitizer report (scratch folders come from support/scratch.h).
#pragma once
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/scratch.h"

namespace bad_input {

inline std::string headless() { return build_path("velkarn-headless"); }

// Both programs, or only the headless one in a build without SDL.
inline std::vector<std::string> programs() {
#if VELKARN_SDL_PROGRAM
    return {build_path("velkarn"), headless()};
#else
    return {headless()};
#endif
}

// Every message begins with the name of the program that prints it.
inline std::string name_of(const std::string& program) { return program.substr(program.rfind('/') + 1); }

// The SDL program never touches a real screen in the tests.
inline const std::vector<std::string> dummy_video = {"SDL_VIDEODRIVER=dummy"};

// An image that cannot be read ends velkarn with status 1 and the headless
// runner, for which it is a bad argument, with status 2.
inline int unreadable_image_status(const std::string& program) { return program == headless() ? 2 : 1; }

inline bool has_sanitizer_report(const std::string& err) {
    return err.find("runtime error") != std::string::npos || err.find("Sanitizer") != std::string::npos;
}

}  // namespace bad_input
