// Battery saves inside one process: where the file goes, its size for each
// header RAM size, the round trip of RAM and clock through it, when it is
// written during play, and that a failed write or an unusable file never
// costs the player the file on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/machine.h"
#include "memory/rtc.h"
#include "memory/save_fixture.h"
#include "memory/rom.h"
#include "memory/disk_file.h"
#include "memory/save_file.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

int64_t fake_now = 1600000000;
int64_t fake_time() { return fake_now * RTC_TICKS_PER_SECOND; }

// Boots a battery image from dir/game.gb and opens its save; returns what
// went to standard error.
std::string boot_and_open(const scratch_folder& scratch, uint8_t type, uint8_t ram_code) {
    rtc_time_source = fake_time;
    std::vector<uint8_t> image = battery_image(type, ram_code);
    std::string image_path = scratch.put("game.gb", image);
    boot_image(image);
    CaptureStderr();
    save_open(image_path.c_str());
    return GetCapturedStderr();
}

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + seed);
    return bytes;
}

void game_writes(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), ext_ram);
    ext_ram_written = 1;
}

std::vector<uint8_t> ram(size_t size) { return std::vector<uint8_t>(ext_ram, ext_ram + size); }

TEST(SavePath, ReplacesTheImageExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"game.gb", "game.sav"},           {"roms/game.gbc", "roms/game.sav"}, {"game", "game.sav"},
        {"a.b/game", "a.b/game.sav"},      {"x.tar.gb", "x.tar.sav"},          {".hidden", ".hidden.sav"},
        {"/abs/dir/.gb", "/abs/dir/.gb.sav"},
    };
    for (const auto& [image, save] : cases) EXPECT_EQ(save_path_for(image), save) << image;
}

TEST(SaveSize, ComesFromTheHeaderForBatteryTypes) {
    const long by_code[] = {0, 2048, 8192, 32768, 131072, 65536};
    for (uint8_t type : {0x03, 0x0F, 0x10, 0x13, 0x1B, 0x1E})
        for (uint8_t code = 0; code < 6; ++code) EXPECT_EQ(save_ram_size(type, code), by_code[code]) << int(type);
    EXPECT_EQ(save_ram_size(0x06, 0x00), 512) << "MBC2 keeps 512 four-bit entries";
    EXPECT_EQ(save_ram_size(0x03, 0x06), -1);
    for (uint8_t type : {0x00, 0x01, 0x02, 0x05, 0x11, 0x12, 0x19, 0x1A, 0x1C, 0x1D})
        EXPECT_EQ(save_ram_size(type, 0x03), 0) << "no battery: type " << int(type);
}

// The cartridge RAM itself, battery or not (the runner's memory file).
TEST(CartRamSize, ComesFromTheHeaderForEveryType) {
    const long by_code[] = {0, 2048, 8192, 32768, 131072, 65536};
    for (uint8_t type : {0x00, 0x01, 0x03, 0x11, 0x13, 0x19, 0x1A})
        for (uint8_t code = 0; code < 6; ++code) EXPECT_EQ(cart_ram_size(type, code), by_code[code]) << int(type);
    EXPECT_EQ(cart_ram_size(0x05, 0x00), 512) << "MBC2 without a battery still has its entries";
    EXPECT_EQ(cart_ram_size(0x06, 0x03), 512);
    EXPECT_EQ(cart_ram_size(0x01, 0x07), -1);
}

struct round_trip_case {
    uint8_t type;
    uint8_t ram_code;
    size_t ram_size;
    size_t file_size;
};

void PrintTo(const round_trip_case& c, std::ostream* os) {
    *os << "type 0x" << std::hex << int(c.type) << " code " << int(c.ram_code);
}

class SaveRoundTrip : public ::testing::TestWithParam<round_trip_case> {};

// RAM written by the game is in the file after a clean exit, and back in
// RAM at the next start; bytes past the cartridge's RAM size are not saved.
TEST_P(SaveRoundTrip, RamComesBackAtTheNextStart) {
    const round_trip_case& c = GetParam();
    scratch_folder scratch;
    EXPECT_EQ(boot_and_open(scratch, c.type, c.ram_code), "");
    ASSERT_TRUE(save_enabled());
    std::vector<uint8_t> bytes = pattern(c.ram_size, 0x21);
    std::fill(ext_ram, ext_ram + sizeof ext_ram, 0xEE);
    game_writes(bytes);
    bool clock = c.file_size > c.ram_size;
    if (clock) rtc_write(RTC_DL, 0x42);
    save_flush();
    std::vector<uint8_t> file = scratch.get("game.sav");
    ASSERT_EQ(file.size(), c.file_size);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.begin()));
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.gb", "game.sav"})) << "no temporary file left";

    machine_power_off();
    EXPECT_EQ(boot_and_open(scratch, c.type, c.ram_code), "");
    EXPECT_EQ(ram(c.ram_size), bytes);
    EXPECT_EQ(std::count(ext_ram + c.ram_size, ext_ram + sizeof ext_ram, 0), long(sizeof ext_ram - c.ram_size));
    if (clock) {
        rtc_latch_write(0x00);
        rtc_latch_write(0x01);
        EXPECT_EQ(rtc_read(RTC_DL), 0x42);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaveRoundTrip,
                         ::testing::Values(round_trip_case{0x03, 0x01, 2048, 2048},
                                           round_trip_case{0x03, 0x02, 8192, 8192},
                                           round_trip_case{0x13, 0x03, 32768, 32768},
                                           round_trip_case{0x1B, 0x05, 65536, 65536},
                                           round_trip_case{0x1E, 0x04, 131072, 131072},
                                           round_trip_case{0x06, 0x00, 512, 512},
                                           round_trip_case{0x10, 0x03, 32768, 32768 + 48},
                                           round_trip_case{0x0F, 0x00, 0, 48}));

// The clock is saved with the time of the save and counts on from it, so it
// follows real time while the program is not running.
TEST(SaveClock, FollowsRealTimeBetweenRuns) {
    scratch_folder scratch;
    boot_and_open(scratch, 0x10, 0x02);
    rtc_write(RTC_H, 5);
    rtc_write(RTC_M, 0);
    rtc_write(RTC_S, 0);
    fake_now += 30;
    save_flush();
    std::vector<uint8_t> file = scratch.get("game.sav");
    ASSERT_EQ(file.size(), 8192u + 48u);
    EXPECT_EQ(file[8192], 30) << "seconds of the current time";
    EXPECT_EQ(file[8192 + 8], 5) << "hours";

    machine_power_off();
    fake_now += 2 * 3600 + 15;
    boot_and_open(scratch, 0x10, 0x02);
    rtc_latch_write(0x00);
    rtc_latch_write(0x01);
    EXPECT_EQ(rtc_read(RTC_H), 7);
    EXPECT_EQ(rtc_read(RTC_M), 0);
    EXPECT_EQ(rtc_read(RTC_S), 45);
}

// A clock type takes its RAM alone (clock at zero) or with either trailer.
TEST(SaveClock, LoadsEachAcceptedSize) {
    for (size_t trailer : {size_t{0}, RTC_TRAILER_SIZE_SHORT, RTC_TRAILER_SIZE}) {
        scratch_folder scratch;
        std::vector<uint8_t> file = pattern(8192, 3);
        std::vector<uint8_t> tail(trailer, 0);
        if (trailer) {
            tail[0] = 10;  // current seconds
            uint64_t saved = static_cast<uint64_t>(fake_now - 100);
            for (unsigned i = 0; i < trailer - 40; ++i) tail[40 + i] = static_cast<uint8_t>(saved >> (8 * i));
        }
        file.insert(file.end(), tail.begin(), tail.end());
        scratch.put("game.sav", file);
        EXPECT_EQ(boot_and_open(scratch, 0x0F + (trailer == 44), 0x02), "") << trailer;
        EXPECT_EQ(ram(8192), pattern(8192, 3));
        rtc_latch_write(0x00);
        rtc_latch_write(0x01);
        EXPECT_EQ(rtc_read(RTC_M), trailer ? 1 : 0) << trailer;
        EXPECT_EQ(rtc_read(RTC_S), trailer ? 50 : 0) << trailer;
        machine_power_off();
    }
}

constexpr uint64_t FRAME_MS = 16;

// During play the file is written once RAM has been left alone for about a
// second, never while the game keeps writing, and not again until
// something changes.
TEST(SaveDuringPlay, WrittenAfterWritesStopAndOnlyThen) {
    scratch_folder scratch;
    boot_and_open(scratch, 0x03, 0x02);
    uint64_t now = 50000;
    for (int frame = 0; frame < 150; ++frame, now += FRAME_MS) {
        ext_ram[frame % 64] = static_cast<uint8_t>(frame + 1);
        ext_ram_written = 1;
        save_frame_tick(now);
        ASSERT_FALSE(scratch.has("game.sav")) << "written while the game still writes, frame " << frame;
    }
    uint64_t last_write = now - FRAME_MS;
    for (; now < last_write + SAVE_QUIET_MS; now += FRAME_MS) {
        save_frame_tick(now);
        ASSERT_FALSE(scratch.has("game.sav")) << now - last_write << " ms after the last write";
    }
    save_frame_tick(now);
    EXPECT_EQ(scratch.get("game.sav"), ram(8192));

    // Nothing new: no write during play nor at exit, even when the game
    // writes the bytes the file already holds.
    unlink(scratch.path("game.sav").c_str());
    ext_ram_written = 1;  // a write of the value the byte already holds
    for (uint64_t end = now + 20000; now < end; now += FRAME_MS) save_frame_tick(now);
    save_flush();
    EXPECT_FALSE(scratch.has("game.sav"));
}

// A game that writes RAM every frame without pause is still saved every
// SAVE_LONGEST_WAIT_MS, so a kill or power loss costs at most that much.
TEST(SaveDuringPlay, GameThatNeverStopsWritingIsSavedAtTheLongestWait) {
    scratch_folder scratch;
    boot_and_open(scratch, 0x03, 0x02);
    uint64_t start = 7000, now = start;
    for (; !scratch.has("game.sav") && now < start + 3 * SAVE_LONGEST_WAIT_MS; now += FRAME_MS) {
        ++ext_ram[100];
        ext_ram_written = 1;
        save_frame_tick(now);
    }
    EXPECT_GE(now - FRAME_MS - start, SAVE_LONGEST_WAIT_MS);
    EXPECT_LT(now - FRAME_MS - start, SAVE_LONGEST_WAIT_MS + FRAME_MS);
}

// Writes fail with EFBIG past RLIMIT_FSIZE: a failure that also strikes a
// process run as root, which ignores folder permissions.
struct file_size_limit {
    rlimit saved;
    explicit file_size_limit(rlim_t bytes) {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = {bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() { setrlimit(RLIMIT_FSIZE, &saved); }
};

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(SaveFailure, FailedWriteKeepsTheOldFileAndTriesAgain) {
    scratch_folder scratch;
    std::vector<uint8_t> old_file = pattern(8192, 0x40);
    scratch.put("game.sav", old_file);
    boot_and_open(scratch, 0x03, 0x02);
    ASSERT_EQ(ram(8192), old_file);
    std::vector<uint8_t> progress = pattern(8192, 0x41);
    game_writes(progress);

    std::string messages;
    uint64_t now = 1000;
    {
        file_size_limit limit(1024);  // room for the captured message, not for the save
        CaptureStderr();
        for (; now < 1000 + SAVE_QUIET_MS + 3 * SAVE_RETRY_MS; now += FRAME_MS) save_frame_tick(now);
        messages = GetCapturedStderr();
        EXPECT_EQ(scratch.get("game.sav"), old_file);
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.gb", "game.sav"}));
    }
    EXPECT_EQ(messages, "velkarn: cannot write save '" + scratch.path("game.sav") +
                            "': File too large; the game's data are kept and saving will be tried again\n")
        << "one message for the run of failures";
    EXPECT_EQ(ram(8192), progress);
    for (uint64_t end = now + SAVE_RETRY_MS; now <= end; now += FRAME_MS) save_frame_tick(now);
    EXPECT_EQ(scratch.get("game.sav"), progress) << "tried again once writing works";
}

TEST(SaveFailure, FailedWriteAtExitSaysWhatIsLost) {
    scratch_folder scratch;
    std::vector<uint8_t> old_file = pattern(8192, 0x50);
    scratch.put("game.sav", old_file);
    boot_and_open(scratch, 0x03, 0x02);
    game_writes(pattern(8192, 0x51));
    file_size_limit limit(1024);
    CaptureStderr();
    save_flush();
    std::string messages = GetCapturedStderr();
    EXPECT_EQ(count_of(messages, "\n"), 1u);
    EXPECT_NE(messages.find("the changes since the last save are lost"), std::string::npos) << messages;
    EXPECT_EQ(scratch.get("game.sav"), old_file);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.gb", "game.sav"}));
}

struct unusable_case {
    const char* name;
    uint8_t type;
    uint8_t ram_code;
    const char* reason;
};

void PrintTo(const unusable_case& c, std::ostream* os) { *os << c.name; }

class UnusableSave : public ::testing::TestWithParam<unusable_case> {};

// The file is not loaded, the game starts with empty RAM, one message says
// why and that saving is off, and the file stays exactly as it was.
TEST_P(UnusableSave, IsKeptAndNotLoaded) {
    const unusable_case& c = GetParam();
    std::string name = c.name;
    scratch_folder scratch;
    std::string save = scratch.path("game.sav");
    std::vector<uint8_t> contents = pattern(name == "short" ? 100 : name == "long" ? 8193 : 8192 + 48, 9);
    if (name == "image_itself") contents = battery_image(c.type, c.ram_code);
    if (name == "directory") mkdir(save.c_str(), 0755);
    else if (name == "fifo") mkfifo(save.c_str(), 0644);
    else scratch.put("game.sav", contents);
    if (name == "unreadable") {
        if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
        chmod(save.c_str(), 0);
    }
    struct stat before;
    ASSERT_EQ(lstat(save.c_str(), &before), 0);

    std::string messages;
    if (name == "image_itself") {  // an image named game.sav is its own save path
        boot_image(contents);
        CaptureStderr();
        save_open(save.c_str());
        messages = GetCapturedStderr();
    } else {
        messages = boot_and_open(scratch, c.type, c.ram_code);
    }
    EXPECT_EQ(messages, "velkarn: cannot load save '" + save + "': " + c.reason + "; saving is off for this run\n");
    EXPECT_FALSE(save_enabled());
    EXPECT_EQ(std::count(ext_ram, ext_ram + sizeof ext_ram, 0), long(sizeof ext_ram)) << "nothing loaded";

    game_writes(pattern(8192, 1));
    for (uint64_t now = 0; now < 3 * SAVE_LONGEST_WAIT_MS; now += FRAME_MS) save_frame_tick(now);
    save_flush();
    struct stat after;
    ASSERT_EQ(lstat(save.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    if (S_ISREG(after.st_mode)) {
        chmod(save.c_str(), 0644);
        EXPECT_EQ(scratch.get("game.sav"), contents);
    }
    EXPECT_LE(scratch.names().size(), 2u) << "no temporary file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSave,
    ::testing::Values(
        unusable_case{"short", 0x03, 0x02, "it holds 100 bytes, not 8192"},
        unusable_case{"long", 0x03, 0x02, "it holds 8193 bytes, not 8192"},
        unusable_case{"trailer_without_clock", 0x13, 0x02, "it holds 8240 bytes, not 8192"},
        unusable_case{"wrong_size_with_clock", 0x10, 0x01,
                      "it holds 8240 bytes, not 2048 (or 2092 or 2096 with the clock)"},
        unusable_case{"directory", 0x03, 0x02, "Is a directory"},
        unusable_case{"fifo", 0x03, 0x02, "not a regular file"},
        unusable_case{"unreadable", 0x03, 0x02, "Permission denied"},
        unusable_case{"unknown_ram_size", 0x1B, 0x09,
                      "the cartridge header names no known RAM size (byte 0x149 is 0x09)"},
        unusable_case{"image_itself", 0x03, 0x03, "it is the cartridge image itself"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cartridges without a battery, or with a battery and no RAM, never make a
// file, however much the game writes.
TEST(SaveNone, CartridgesWithoutBatteryRamMakeNoFile) {
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x01, 0x03}, {0x02, 0x03}, {0x12, 0x03}, {0x1A, 0x04}, {0x03, 0x00}};
    for (auto [type, code] : cases) {
        scratch_folder scratch;
        EXPECT_EQ(boot_and_open(scratch, type, code), "");
        EXPECT_FALSE(save_enabled());
        game_writes(pattern(8192, 2));
        for (uint64_t now = 0; now < 2 * SAVE_LONGEST_WAIT_MS; now += FRAME_MS) save_frame_tick(now);
        save_flush();
        EXPECT_EQ(scratch.names(), std::vector<std::string>{"game.gb"}) << "type " << int(type);
    }
}

// A save reached through a link, dangling or not, is neither read nor
// written: the cartridge would choose the bytes of whatever file the link
// points to, or of a new file wherever it points (an autostart folder).
// The game plays on without saving, and the reason stays known for the
// status line.
TEST(SaveLink, IsRefusedAndSavingIsOff) {
    for (bool dangling : {false, true}) {
        scratch_folder scratch;
        mkdir(scratch.path("saves").c_str(), 0755);
        if (!dangling) scratch.put("saves/real.sav", pattern(8192, 5));
        ASSERT_EQ(symlink("saves/real.sav", scratch.path("game.sav").c_str()), 0);
        EXPECT_EQ(boot_and_open(scratch, 0x03, 0x02),
                  "velkarn: cannot load save '" + scratch.path("game.sav") +
                      "': it is a symbolic link, which velkarn does not follow; saving is off for this run\n");
        EXPECT_FALSE(save_enabled());
        EXPECT_STREQ(save_refusal(), DISK_LINK_REFUSED);
        EXPECT_EQ(ram(8192), std::vector<uint8_t>(8192, 0)) << "nothing read through the link";
        game_writes(pattern(8192, 6));
        for (uint64_t now = 0; now < 2 * SAVE_LONGEST_WAIT_MS; now += FRAME_MS) save_frame_tick(now);
        save_flush();
        struct stat link;
        ASSERT_EQ(lstat(scratch.path("game.sav").c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        EXPECT_EQ(scratch.has("saves/real.sav"), !dangling) << "dangling: " << dangling;
        if (!dangling) {
            EXPECT_EQ(scratch.get("saves/real.sav"), pattern(8192, 5));
        }
    }
}

// A write that fails stays known until one succeeds.
TEST(SaveFailure, IsKnownUntilAWriteSucceeds) {
    scratch_folder scratch;
    std::vector<uint8_t> image = battery_image(0x03, 0x02);
    std::string image_path = scratch.put("game.gb", image);
    ASSERT_EQ(mkdir(scratch.path("saves").c_str(), 0755), 0);
    boot_image(image);
    save_open_at(image_path.c_str(), scratch.path("saves/game.sav"));
    ASSERT_TRUE(save_enabled());
    ASSERT_EQ(rmdir(scratch.path("saves").c_str()), 0);  // fails for root too
    game_writes(pattern(8192, 3));
    CaptureStderr();
    save_flush();
    GetCapturedStderr();
    EXPECT_STREQ(save_failure(), "No such file or directory");
    ASSERT_EQ(mkdir(scratch.path("saves").c_str(), 0755), 0);
    save_flush();
    EXPECT_EQ(save_failure(), nullptr);
    EXPECT_EQ(scratch.get("saves/game.sav"), pattern(8192, 3));
    EXPECT_EQ(save_refusal(), nullptr);
}

}  // namespace
