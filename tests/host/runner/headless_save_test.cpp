// Independent runs: by default the runner reads and writes nothing beside
// the image, so runs of a battery cartridge repeat each other and leave its
// folder as it was, and the MBC3 clock counts emulated time from 0.  --save
// brings the save beside the image back, --save-file one elsewhere.  The
// pass cartridge counts its runs in battery RAM (0xFF81 of the memory file)
// and reads its clock after 150 frames (0xFF80).
#include <gtest/gtest.h>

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

}  // namespace
