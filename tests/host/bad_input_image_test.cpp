// Hostile cartridge images given to the programs: each either runs or is
// refused with the unreadable-image message, never a crash, a sanitizer
// report or an allocation of whatever size the file claims.  (Missing,
// empty, folder, FIFO and device paths are in program_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/bad_input_support.h"
#include "support/archive_fixture.h"
#include "support/process.h"

namespace {


// Makes a sparse file of the given size: no disk is spent on it.
std::string sparse_file(const scratch_folder& dir, const std::string& name, off_t size) {
    std::string path = dir.path(name);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    close(fd);
    return path;
}

std::vector<uint8_t> with_header(std::vector<uint8_t> image, uint8_t type, uint8_t colour_flag) {
    image[0x143] = colour_flag;
    image[0x147] = type;
    return image;
}

struct running_case {
    const char* name;
    std::vector<uint8_t> image;
    const char* report;
};

void PrintTo(const running_case& c, std::ostream* os) { *os << c.name; }

class HostileImage : public ::testing::TestWithParam<running_case> {};

// The image loads, the report line tells what was found (on standard error
// in the runner, whose standard output is the serial port's), and the
// machine runs its frames: short images read as if padded, odd sizes keep
// their tail, an unknown controller type runs as a cartridge without one.
TEST_P(HostileImage, RunsItsFrames) {
    scratch_folder dir;
    std::string rom = dir.put("image.gb", GetParam().image);
    process_result result = run_process({bad_input::headless(), "--frames", "120", rom});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, GetParam().report);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(bad_input::has_sanitizer_report(result.err)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileImage,
    ::testing::Values(
        running_case{"header_only", with_header(std::vector<uint8_t>(0x150, 0x00), 0x01, 0x80),
                     "ROM type: 1, ROM size: 336 bytes\n"},
        running_case{"one_bank_mbc5", make_image(0x4000, 0x19, true), "ROM type: 25, ROM size: 16384 bytes\n"},
        running_case{"forty_kib_mbc1", make_image(0xA000, 0x01), "ROM type: 1, ROM size: 40960 bytes\n"},
        running_case{"odd_size_mbc3", make_image(0x8000 + 7, 0x13, true), "ROM type: 19, ROM size: 32775 bytes\n"},
        running_case{"unknown_type_20", make_image(0x8000, 0x20), "ROM type: 32, ROM size: 32768 bytes\n"},
        running_case{"unknown_type_ff", make_image(0x8000, 0xFF, true), "ROM type: 255, ROM size: 32768 bytes\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// One limit for every form of image: 8 MiB, the largest cartridge made,
// raw or unpacked from an archive.  One byte more, or a size past what 32
// bits can hold, is refused before anything is allocated or read; an image
// shorter than its header (0x150 bytes) is no cartridge either.
struct refused_size_case {
    const char* name;
    off_t size;            // of a raw image, a sparse file
    const char* reason;
};

TEST(HostileImage, SizesOutsideTheLimitsAreRefused) {
    const refused_size_case cases[] = {
        {"over_8_mib", (off_t{8} << 20) + 1, "image larger than 8 MiB, the largest cartridge made"},
        {"over_4_gib", off_t{5} << 30, "image larger than 8 MiB, the largest cartridge made"},
        {"one_byte", 1, "it holds 1 byte, less than the cartridge header (0x150 bytes)"},
        {"header_less_one", 0x14F, "it holds 335 bytes, less than the cartridge header (0x150 bytes)"},
    };
    scratch_folder dir;
    for (const refused_size_case& c : cases) {
        std::string rom = sparse_file(dir, std::string(c.name) + ".gb", c.size);
        for (const std::string& program : bad_input::programs()) {
            process_result result = run_process({program, rom}, 60, bad_input::dummy_video);
            EXPECT_EQ(result.status, bad_input::unreadable_image_status(program)) << program << " " << c.name;
            EXPECT_EQ(result.err, bad_input::name_of(program) + ": cannot read '" + rom + "': " + c.reason + "\n")
                << program << " " << c.name;
            EXPECT_EQ(result.out, "") << program;
        }
    }
}

// The same short image in an archive is refused for the same reason.
TEST(HostileImage, AShortImageInAnArchiveIsRefused) {
    scratch_folder dir;
    std::string rom = dir.put("short.gb.gz", make_gzip(std::vector<uint8_t>(0x20, 0x00)));
    process_result result = run_process({bad_input::headless(), rom});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "velkarn-headless: cannot read '" + rom +
                              "': it holds 32 bytes, less than the cartridge header (0x150 bytes)\n");
}

TEST(HostileImage, Exactly8MiBRuns) {
    scratch_folder dir;
    std::string rom = sparse_file(dir, "big.gb", off_t{8} << 20);
    process_result result = run_process({bad_input::headless(), "--frames", "10", rom});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "ROM type: 0, ROM size: 8388608 bytes\n");
}

}  // namespace
