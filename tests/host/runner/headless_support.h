// Shared pieces of the headless runner's tests: the runner, the project's
// cartridges it runs, the public test cartridges (skipped when absent,
// a failure under CI=true), and pictures turned into references.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/runner/headless_png.h"
#include "support/machine_fixture.h"
#include "support/process.h"

namespace headless_test {

inline std::string runner() { return build_path("velkarn-headless"); }
inline std::string cartridge(const std::string& name, const std::string& suffix = "gb") {
    return build_path("cartridges/" + name + "/" + name + "." + suffix);
}

// Runs the runner with the arguments.
inline process_result run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {runner()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, 300);
}

// A whole file, or nothing when it cannot be read.
inline std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::string text = read_text(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline rgb_picture read_png(const std::string& path) {
    rgb_picture picture;
    std::string reason;
    EXPECT_TRUE(png_read_rgb(path.c_str(), picture, reason)) << path << ": " << reason;
    return picture;
}

inline size_t count_red(const rgb_picture& picture) {
    size_t count = 0;
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        count += picture.rgb[i] == 0xFF && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 0;
    return count;
}

}  // namespace headless_test
