// Independent runs: by default the runner reads and writes nothing beside
// the image, so runs of a battery cartridge repeat each other and leave its
// folder as it was, and the MBC3 clock counts emulated time from 0.  --save
// brings the save beside the image back, --save-file one elsewhere.  The
// pass cartridge counts its runs in battery RAM (0xFF81 of the memory file)
// and reads its clock after 150 frames (0xFF80).
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::read_bytes;
using headless_test::run;

// Every file of a folder with its contents.
std::vector<std::pair<std::string, std::vector<uint8_t>>> snapshot(const scratch_folder& dir) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const std::string& name : dir.names()) files.push_back({name, dir.get(name)});
    return files;
}

struct run_seen {
    process_result result;
    std::vector<uint8_t> memory;
};

run_seen run_pass(const std::string& image, std::vector<std::string> options = {}) {
    scratch_folder out;
    options.insert(options.end(), {"--until-breakpoint", "--memory", out.path("memory.bin"), image});
    run_seen seen{run(options), {}};
    seen.memory = read_bytes(out.path("memory.bin"));
    EXPECT_EQ(seen.memory.size(), 0x12000u);
    return seen;
}

class BatteryCartridge : public ::testing::Test {
protected:
    scratch_folder dir;
    std::string image = dir.put("game.gb", read_bytes(cartridge("breakpoint_pass")));
};

constexpr size_t RAM_SIZE = 0x2000;
constexpr size_t STAMP_OFFSET = RAM_SIZE + 40;  // after the five current and five latched registers

int64_t stamp_of(const std::vector<uint8_t>& save) {
    uint64_t stamp = 0;
    for (unsigned i = 0; i < 8; ++i) stamp |= static_cast<uint64_t>(save.at(STAMP_OFFSET + i)) << (8 * i);
    return static_cast<int64_t>(stamp);
}

// A save of empty RAM and a clock at zero, stamped at the given time.
std::vector<uint8_t> save_stamped(int64_t stamp) {
    std::vector<uint8_t> save(RAM_SIZE + 48, 0);
    for (unsigned i = 0; i < 8; ++i)
        save[STAMP_OFFSET + i] = static_cast<uint8_t>(static_cast<uint64_t>(stamp) >> (8 * i));
    return save;
}

// The clock's current seconds and minutes and its DH register, as saved.
unsigned saved_seconds(const std::vector<uint8_t>& save) { return save.at(RAM_SIZE) + 60u * save.at(RAM_SIZE + 4); }
uint8_t saved_dh(const std::vector<uint8_t>& save) { return save.at(RAM_SIZE + 16); }

// A save left by an earlier --save run is there, but the runner does not
// look at it nor write it.
TEST_F(BatteryCartridge, TwoRunsInARowRepeatEachOtherAndLeaveTheFolderAsItWas) {
    run_pass(image, {"--save"});
    ASSERT_TRUE(dir.has("game.sav"));
    auto before = snapshot(dir);
    run_seen first = run_pass(image);
    run_seen second = run_pass(image);
    EXPECT_EQ(first.result.status, 0) << first.result.err;
    EXPECT_EQ(second.result.status, first.result.status);
    EXPECT_EQ(second.result.err, first.result.err);
    EXPECT_EQ(second.result.out, first.result.out);
    EXPECT_EQ(second.memory, first.memory);
    EXPECT_EQ(first.memory[0xFF81], 1) << "each run starts with empty RAM";
    EXPECT_EQ(first.memory[0xFF80], 2) << "the clock starts at 0 and counts 2.51 seconds of emulated time";
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(BatteryCartridge, SaveCarriesTheRamAndTheClockToTheNextRun) {
    run_seen first = run_pass(image, {"--save"});
    EXPECT_EQ(first.result.status, 0) << first.result.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"game.gb", "game.sav"}));
    std::vector<uint8_t> save = dir.get("game.sav");
    ASSERT_EQ(save.size(), 0x2000u + 48u) << "8 KiB of RAM and the clock";
    EXPECT_EQ(save[0], 1);
    run_seen second = run_pass(image, {"--save"});
    EXPECT_EQ(second.memory[0xFF81], 2);
    EXPECT_GE(second.memory[0xFF80], 4) << "the saved clock counts on from where it stood";
    EXPECT_EQ(dir.get("game.sav")[0], 2);
}

TEST_F(BatteryCartridge, SaveFileIsUsedInsteadOfTheOneBesideTheImage) {
    scratch_folder elsewhere;
    std::string save = elsewhere.path("kept.sav");
    auto before = snapshot(dir);
    EXPECT_EQ(run_pass(image, {"--save-file", save}).memory[0xFF81], 1);
    EXPECT_EQ(run_pass(image, {"--save-file", save}).memory[0xFF81], 2);
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"kept.sav"});
    EXPECT_EQ(snapshot(dir), before);
}

// The stamp beside the saved clock is the host's time at which the
// registers were saved, as a program that later counts the time since
// then expects: 3000 unpaced frames count 50 s of emulated time in far
// less of the host's, so a stamp of start time plus emulated time would
// lie in the future.
TEST_F(BatteryCartridge, SavedClockIsStampedWithTheHostTimeOfTheSave) {
    int64_t before = std::time(nullptr);
    process_result result = run({"--save", "--frames", "3000", image});
    int64_t after = std::time(nullptr);
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> save = dir.get("game.sav");
    EXPECT_GE(stamp_of(save), before);
    EXPECT_LE(stamp_of(save), after);
    // The registers count emulated time up to the write: the end of the
    // run, or on a slow host part-way, once the RAM has been quiet for a
    // second of the host's time.
    EXPECT_LE(saved_seconds(save), 50u);
}

struct stamp_case {
    const char* name;
    int64_t stamp;     // relative to now unless absolute
    bool absolute;
    bool reported;     // a message says the stamp was taken as now
};

void PrintTo(const stamp_case& c, std::ostream* os) { *os << c.name; }

class SavedStamp : public ::testing::TestWithParam<stamp_case> {
protected:
    scratch_folder dir;
    std::string image = dir.put("game.gb", read_bytes(cartridge("breakpoint_pass")));
};

// A stamp ahead of now, or absurdly far from it, counts as now: the clock
// counts only (at most) the 5 s of the run, with no day and no carry, and
// the new stamp is the host's time again.
TEST_P(SavedStamp, AheadOrAbsurdCountsAsNow) {
    int64_t before = std::time(nullptr);
    const stamp_case& c = GetParam();
    dir.put("game.sav", save_stamped(c.absolute ? c.stamp : before + c.stamp));
    process_result result = run({"--save", "--frames", "300", image});
    int64_t after = std::time(nullptr);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("the clock's time stamp lies more than 100 years from now") != std::string::npos,
              c.reported)
        << result.err;
    std::vector<uint8_t> save = dir.get("game.sav");
    EXPECT_GE(stamp_of(save), before);
    EXPECT_LE(stamp_of(save), after);
    EXPECT_LE(saved_seconds(save), 5u);
    EXPECT_EQ(saved_dh(save), 0);
}

constexpr int64_t YEAR = 31557600;

INSTANTIATE_TEST_SUITE_P(Stamps, SavedStamp,
                         ::testing::Values(stamp_case{"a_day_ahead", 86400, false, false},
                                           stamp_case{"two_hundred_years_ahead", 200 * YEAR, false, true},
                                           stamp_case{"two_hundred_years_back", -200 * YEAR, false, true},
                                           stamp_case{"latest", INT64_MAX, true, true},
                                           stamp_case{"earliest", INT64_MIN, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
