// The state file on disk: the atomic write that leaves nothing else behind
// and replaces an older state (kept as .bak when the player saves), a write
// that cannot be made, and the cartridge RAM and clock a load puts back,
// which the battery save writes once the game writes after the load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/machine.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "memory/rtc.h"
#include "memory/save_fixture.h"
#include "memory/save_file.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"
#include "video/palette.h"
#include "video/render.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr unsigned LINES_PER_FRAME = 154;

TEST(StateFile, WrittenWholeWithNothingLeftBesideIt) {
    ASSERT_TRUE(boot_state_cartridge(build_path("cartridges/demo/demo.gbc")));
    record_lines(30 * LINES_PER_FRAME, 0);
    scratch_folder scratch;
    scratch.put("game.state", std::vector<uint8_t>(100, 0xAA));  // an older state is replaced
    std::vector<uint8_t> state = machine_state();
    CaptureStderr();
    EXPECT_TRUE(state_save_file(scratch.path("game.state").c_str()));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"game.state"});
    EXPECT_TRUE(scratch.get("game.state") == state);
}

// A state reached through a link is not written through it, nor is the
// file it points to copied into GAME.state.bak (a private file would
// become one everyone reads): F2 fails and says why, and both files stay
// as they were.
TEST(StateFile, ThroughALinkIsRefused) {
    ASSERT_TRUE(boot_state_cartridge(build_path("cartridges/demo/demo.gbc")));
    scratch_folder scratch;
    std::string secret = scratch.put("secret.key", std::vector<uint8_t>(100, 0x5A));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    std::string state = scratch.path("game.state");
    ASSERT_EQ(symlink("secret.key", state.c_str()), 0);
    CaptureStderr();
    EXPECT_FALSE(state_save_file_keeping_old(state.c_str()));
    EXPECT_FALSE(state_save_file(state.c_str()));
    EXPECT_EQ(GetCapturedStderr(),
              "velkarn: cannot write state '" + state + "': keeping the old state as '" + state +
                  ".bak' failed: it is a symbolic link, which velkarn does not follow\n"
                  "velkarn: cannot write state '" + state + "': it is a symbolic link, which velkarn does not follow\n");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.state", "secret.key"}));
    EXPECT_EQ(scratch.get("secret.key"), std::vector<uint8_t>(100, 0x5A));
    struct stat info;
    ASSERT_EQ(lstat(state.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(StateFile, AFailedWriteSaysWhyAndMakesNoFile) {
    ASSERT_TRUE(boot_state_cartridge(build_path("cartridges/demo/demo.gbc")));
    scratch_folder scratch;
    std::string path = scratch.path("no-such-folder/game.state");
    CaptureStderr();
    EXPECT_FALSE(state_save_file(path.c_str()));
    EXPECT_EQ(GetCapturedStderr(), "velkarn: cannot write state '" + path + "': No such file or directory\n");
    EXPECT_TRUE(scratch.names().empty());
}

TEST(StateFile, NothingToSaveWithoutACartridge) {
    machine_power_off();
    scratch_folder scratch;
    std::string path = scratch.path("game.state");
    CaptureStderr();
    EXPECT_FALSE(state_save_file(path.c_str()));
    EXPECT_EQ(GetCapturedStderr(), "velkarn: cannot write state '" + path + "': no cartridge is loaded\n");
    EXPECT_FALSE(scratch.has("game.state"));
}

// A state saved by a screen of one pixel format loads on a screen of
// another: the picture and the colour palettes come out in the new format,
// the same colours but for the bits the new format lacks.
TEST(StateFile, ThePictureAndColoursMoveToAScreenOfAnotherFormat) {
    constexpr pixel_format rgb555 = {3, 3, 3, 10, 5, 0};
    ASSERT_TRUE(boot_state_cartridge(build_path("cartridges/demo/demo.gbc")));
    record_lines(90 * LINES_PER_FRAME + 50, 0);
    std::vector<uint8_t> state = machine_state();
    auto colours_of = [](const uint16_t* pixels, size_t count) {
        std::vector<uint8_t> rgb(count * 3);
        for (size_t i = 0; i < count; ++i) native_to_rgb(pixels[i], &rgb[i * 3]);
        return rgb;
    };
    std::vector<uint8_t> picture = colours_of(frame_buffer, std::size(frame_buffer));
    std::vector<uint8_t> palette = colours_of(cgb_bg_colours, std::size(cgb_bg_colours));

    ASSERT_TRUE(boot_state_cartridge(build_path("cartridges/demo/demo.gbc")));
    screen_pixel_format = rgb555;
    palette_compute_shades();
    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
    auto without_low_bits = [](std::vector<uint8_t> rgb) {
        for (uint8_t& channel : rgb) channel &= 0xF8;
        return rgb;
    };
    EXPECT_TRUE(colours_of(frame_buffer, std::size(frame_buffer)) == without_low_bits(picture));
    EXPECT_TRUE(colours_of(cgb_bg_colours, std::size(cgb_bg_colours)) == without_low_bits(palette));
    EXPECT_NE(std::count(picture.begin(), picture.end(), 0), static_cast<long>(picture.size()));  // a picture, not black
}

int64_t fake_now = 1650000000;
int64_t fake_time() { return fake_now * RTC_TICKS_PER_SECOND; }

std::vector<uint8_t> ram_pattern(uint8_t seed) {
    std::vector<uint8_t> bytes(8192);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

void game_writes(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), ext_ram);
    ext_ram_written = 1;
}

// MBC1 with battery RAM, and MBC3 with the clock as well.  A load brings
// back the RAM and the clock registers of the state's moment but leaves the
// save as the game last wrote it, since that may hold an in-game save made
// after the state; the game's first write after the load saves the loaded
// RAM with that write, and keeps the save it replaces as game.sav.bak.
class StateBattery : public ::testing::TestWithParam<uint8_t> {
protected:
    bool clock = GetParam() == 0x10;
    scratch_folder scratch;
    size_t save_size = 8192u + (clock ? RTC_TRAILER_SIZE : 0);

    void SetUp() override {
        std::vector<uint8_t> image = battery_image(GetParam(), 0x02);
        std::string image_path = scratch.put("game.gb", image);
        rtc_time_source = fake_time;
        boot_image(image);
        save_open(image_path.c_str());
        ASSERT_TRUE(save_enabled());
    }
    void TearDown() override { machine_power_off(); }
    // The RAM part of a file, and the hours of the clock's counter after it.
    static std::vector<uint8_t> ram_of(const std::vector<uint8_t>& file) {
        return {file.begin(), file.begin() + std::min<size_t>(file.size(), 8192)};
    }
    static uint8_t hours_of(const std::vector<uint8_t>& file) { return file.at(8192 + 4 * RTC_H); }
};

TEST_P(StateBattery, ALoadLeavesTheSaveUntilTheGameWrites) {
    game_writes(ram_pattern(1));
    if (clock) rtc_write(RTC_H, 17);
    std::vector<uint8_t> state = machine_state();
    game_writes(ram_pattern(2));  // an in-game save made after the state
    if (clock) rtc_write(RTC_H, 3);
    save_flush();
    const std::vector<uint8_t> newer_save = scratch.get("game.sav");
    ASSERT_TRUE(ram_of(newer_save) == ram_pattern(2));

    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
    EXPECT_TRUE(std::equal(ext_ram, ext_ram + 8192, ram_pattern(1).begin())) << "the state's RAM is back";
    for (uint64_t ms = 0; ms <= 3 * SAVE_LONGEST_WAIT_MS; ms += 17) save_frame_tick(ms);
    save_flush();
    EXPECT_TRUE(scratch.get("game.sav") == newer_save) << "no write before the game writes";
    EXPECT_FALSE(scratch.has("game.sav.bak"));

    ext_ram[100] = 0xC3;  // the game writes after the load
    ext_ram_written = 1;
    save_flush();
    std::vector<uint8_t> saved = scratch.get("game.sav");
    ASSERT_EQ(saved.size(), save_size);
    std::vector<uint8_t> expected = ram_pattern(1);
    expected[100] = 0xC3;
    EXPECT_TRUE(ram_of(saved) == expected);
    if (clock) {
        EXPECT_EQ(hours_of(saved), 17) << "the clock as the state holds it";
    }
    EXPECT_TRUE(scratch.get("game.sav.bak") == newer_save) << "the save it replaced is kept";

    // Later writes leave the backup alone; the next load's first write
    // replaces it with the save of that moment (one generation).
    game_writes(ram_pattern(3));
    save_flush();
    EXPECT_TRUE(scratch.get("game.sav.bak") == newer_save);
    const std::vector<uint8_t> third_save = scratch.get("game.sav");
    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
    game_writes(ram_pattern(4));
    save_flush();
    EXPECT_TRUE(scratch.get("game.sav.bak") == third_save);
    EXPECT_TRUE(ram_of(scratch.get("game.sav")) == ram_pattern(4));
}

// An in-game save that has not reached the file yet when a state is loaded
// is written first, not lost with the RAM the load replaces.
TEST_P(StateBattery, ASaveNotWrittenYetIsWrittenBeforeTheLoad) {
    std::vector<uint8_t> state = machine_state();
    game_writes(ram_pattern(5));
    save_frame_tick(0);
    ASSERT_FALSE(scratch.has("game.sav")) << "the write waits for the game to pause";
    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
    EXPECT_TRUE(ram_of(scratch.get("game.sav")) == ram_pattern(5));
    save_flush();
    EXPECT_TRUE(ram_of(scratch.get("game.sav")) == ram_pattern(5));
}

INSTANTIATE_TEST_SUITE_P(Types, StateBattery, ::testing::Values(0x03, 0x10));

}  // namespace
