// Shared pieces of the bad-input tests: a scratch folder that removes
// itself, a working directory for the test's lifetime, the programs this
// build has, and the test for a sanitizer report.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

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
        if (mkdtemp(name)) dir = name;
        else ADD_FAILURE() << "cannot make a scratch folder";
    }
    ~scratch() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
};

// Moves the test into a working directory for its lifetime; children
// inherit it.  Each test is a process of its own, so this is safe.
struct working_directory {
    std::string previous = std::filesystem::current_path().string();
    explicit working_directory(const std::string& dir) { EXPECT_EQ(chdir(dir.c_str()), 0) << dir; }
    ~working_directory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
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
