// The README names the format versions of the files the programs write: the
// save state's and the recording's, each read back from a file that
// velkarn-headless has just written, so that a change of either format
// cannot leave the README behind.
#include <gtest/gtest.h>

#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

// The version field of a file written: 4 bytes, little-endian, after the
// 8-byte magic.
uint32_t version_of(const std::vector<uint8_t>& file) {
    EXPECT_GE(file.size(), 12u);
    if (file.size() < 12) return 0;
    return file[8] | file[9] << 8 | file[10] << 16 | static_cast<uint32_t>(file[11]) << 24;
}

// The number the README gives right after the text before.
std::string named_in_readme(const std::string& before) {
    std::string readme = headless_test::read_text(source_path("README.md"));
    size_t at = readme.find(before);
    EXPECT_NE(at, std::string::npos) << "the README lost \"" << before << "\"";
    if (at == std::string::npos) return "";
    at += before.size();
    return readme.substr(at, readme.find_first_not_of("0123456789", at) - at);
}

TEST(Readme, NamesTheFormatVersionsTheProgramsWrite) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    process_result run = headless_test::run({"--frames", "60", "--save-state", "30:game.state", "--record", "run.vkr",
                                             headless_test::cartridge("joypad")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The save state's file: "a format version (N) and a signature".
    EXPECT_EQ(named_in_readme("a format version ("),
              std::to_string(version_of(scratch.get("game.state"))))
        << "the save state's version in the README";
    // The recording's table: "| 8 | 4 | recording format version (N) |".
    EXPECT_EQ(named_in_readme("| 8 | 4 | recording format version ("),
              std::to_string(version_of(scratch.get("run.vkr"))))
        << "the recording's version in the README";
}

}  // namespace
