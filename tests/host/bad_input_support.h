// Shared pieces of the bad-input tests: a scratch folder that removes
// itself, the programs this build has, and the test for a sanitizer report.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"

namespace bad_input {

struct scratch {
    std::filesystem::path dir;
    scratch() {
        char name[] = "/tmp/velkarn-bad-input-XXXXXX";
        dir = mkdtemp(name);
    }
    ~scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
};

inline std::string headless() { return build_path("velkarn-headless"); }

// Both programs, or only the headless one in a build without SDL.
inline std::vector<std::string> programs() {
#if VELKARN_SDL_PROGRAM
    return {build_path("velkarn"), headless()};
#else
    return {headless()};
#endif
}

// The SDL program never touches a real screen in the tests.
inline const std::vector<std::string> dummy_video = {"SDL_VIDEODRIVER=dummy"};

inline bool has_sanitizer_report(const std::string& err) {
    return err.find("runtime error") != std::string::npos || err.find("Sanitizer") != std::string::npos;
}

}  // namespace bad_input
