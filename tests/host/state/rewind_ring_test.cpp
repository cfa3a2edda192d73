// The rewind ring with the machine: the demo played with changing buttons,
// a snapshot every four frames as the programs take them; a step back puts
// back exactly the machine of the snapshot it reaches, and the same
// buttons from there give the same machine as the first time; a small
// ring never holds more than its bound and keeps the newest moments,
// dropping the oldest; a state put back between two snapshots is taken
// whole, though the write counts the snapshots go by did not move; a
// rewind while recording starts the recording over
// from the moment played on from, and the recording replays with "replay
// matches" in velkarn-headless; and a rewind leaves the battery save as it
// was, the game's newest save included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/state/recording_capture.h"
#include "host/state/rewind_ring.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "host/state/state_pieces.h"
#include "input/joypad.h"
#include "memory/rtc.h"
#include "memory/save_file.h"
#include "memory/save_fixture.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string demo() { return build_path("cartridges/demo/demo.gbc"); }

// Right, A, Down and B in turn, seven frames each, with a gap.
uint8_t buttons_of(unsigned frame) {
    static const uint8_t held[] = {JOY_RIGHT, 0, JOY_A, JOY_DOWN | JOY_B, 0};
    return static_cast<uint8_t>(~held[frame / 7 % 5]);
}

// Plays frames as the programs do: the buttons of each frame from the
// pattern, then its lines; at each presentation the recording's hook, the
// rewind's, and on_present.  frame counts the frames presented so far.
template <typename OnPresent>
void play(unsigned frames, unsigned& frame, OnPresent on_present) {
    joypad_set_state(buttons_of(frame));
    for (unsigned done = 0; done < frames;) {
        if (frame_loop_line()) {
            recorder_frame_presented();
            rewind_frame_presented();
            ++frame;
            ++done;
            on_present();
            joypad_set_state(buttons_of(frame));
        }
        rewind_between_lines();
        recorder_between_lines();
    }
}
void play(unsigned frames, unsigned& frame) {
    play(frames, frame, [] {});
}

class RewindRing : public ::testing::Test {
protected:
    unsigned frame = 0;
    std::vector<bytes> snapshots;          // the machine at each snapshot taken
    std::vector<unsigned> snapshot_frames; // and the frame it was taken at

    void SetUp() override { ASSERT_TRUE(boot_state_cartridge(demo())); }
    void TearDown() override {
        rewind_close();
        machine_power_off();
    }
    // Plays on, keeping the machine of every snapshot as it is taken (at
    // the first frame, then every REWIND_SNAPSHOT_FRAMES).
    void play_keeping(unsigned frames) {
        play(frames, frame, [this] {
            if ((frame - 1) % REWIND_SNAPSHOT_FRAMES != 0) return;
            snapshots.push_back(machine_state());
            snapshot_frames.push_back(frame);
        });
    }
};

// The machine stands two frames past the last snapshot: the first step
// goes back to that snapshot, each further one to the snapshot before.
TEST_F(RewindRing, AStepBackPutsBackTheVeryMachineOfItsSnapshot) {
    for (size_t steps : {1u, 2u, 5u, 20u}) {
        SCOPED_TRACE(std::to_string(steps) + " steps back");
        ASSERT_TRUE(boot_state_cartridge(demo()));
        frame = 0;
        snapshots.clear();
        snapshot_frames.clear();
        rewind_open();
        play_keeping(202);
        ASSERT_EQ(snapshots.size(), 51u);
        ASSERT_EQ(rewind_snapshots(), 51u);
        size_t newest = snapshots.size() - 1;
        for (size_t i = 0; i < steps; ++i) ASSERT_TRUE(rewind_step_back());
        size_t reached = newest - (steps - 1);
        EXPECT_EQ(machine_state(), snapshots[reached]);
        EXPECT_EQ(rewind_snapshots(), reached + 1);

        // The same buttons from there: the same machine as the first time.
        frame = snapshot_frames[reached];
        play(snapshot_frames[newest] - frame, frame);
        EXPECT_EQ(machine_state(), snapshots[newest]) << "played again from the rewound moment";
    }
}

// Pictures of every kind, each as the console showed it at its moment: a
// scrolling one, which the frames between two snapshots draw whole (the
// ring keeps none of it and draws it again from the snapshot before); the
// LCD switched off after a while, whose blank picture then stands through
// frames that draw nothing (kept); and an LCD restarted at LY 100 in every
// frame, whose frames end with lines of the one before.  Every step back
// puts back the very machine of its moment, picture included.
struct picture_case {
    const char* name;
    std::vector<uint8_t> code;  // at 0x100, or none for the demo
};

const picture_case picture_cases[] = {
    {"scrolling", {}},
    {"lcd_switched_off",
     {0x06, 20,                          // LD B,20
      0xF0, 0x44, 0xFE, 0x90, 0x20, 0xFA,  // wait: LDH A,(0x44) ; CP 144 ; JR NZ,wait
      0xF0, 0x44, 0xFE, 0x90, 0x28, 0xFA,  // LDH A,(0x44) ; CP 144 ; JR Z,-6
      0x05, 0x20, 0xF1,                    // DEC B ; JR NZ,wait
      0xAF, 0xE0, 0x40, 0x18, 0xFE}},      // LCDC 0 ; JR to itself
    {"lcd_restarted_at_ly_100",
     {0xF0, 0x44, 0xFE, 0x64, 0x20, 0xFA, 0xAF, 0xE0, 0x40, 0x3E, 0x91, 0xE0, 0x40, 0x18, 0xF1}},
};

void PrintTo(const picture_case& c, std::ostream* out) { *out << c.name; }

class RewindPictures : public RewindRing, public ::testing::WithParamInterface<picture_case> {
protected:
    void SetUp() override {}
};

TEST_P(RewindPictures, EveryStepBackShowsThePictureOfItsMoment) {
    scratch_folder scratch;
    const picture_case& c = GetParam();
    std::string image = c.code.empty() ? demo() : scratch.put("pictures.gb", battery_image(0x13, 0x02, c.code));
    ASSERT_TRUE(boot_state_cartridge(image));
    rewind_open();
    play_keeping(63);  // snapshots at frames 1, 5, ..., 61; the machine two frames on
    ASSERT_EQ(snapshots.size(), 16u);
    size_t reachable = rewind_snapshots();
    EXPECT_EQ(reachable, snapshots.size()) << "the oldest, the first, keeps its picture";
    for (size_t step = 0; step < reachable; ++step) {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        ASSERT_TRUE(rewind_step_back());
        ASSERT_EQ(machine_state(), snapshots[snapshots.size() - 1 - step]);
    }
    EXPECT_FALSE(rewind_step_back());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewindPictures, ::testing::ValuesIn(picture_cases),
                         [](const ::testing::TestParamInfo<picture_case>& info) { return std::string(info.param.name); });

// A scrolling picture differs nearly everywhere from one snapshot to the
// next; the frames between draw it whole, so the ring keeps the rest of
// the machine alone: a few hundred bytes a snapshot, far below a picture's
// 46,080.
TEST_F(RewindRing, APictureDrawnWholeIsNotKept) {
    rewind_open();
    play_keeping(401);
    ASSERT_EQ(rewind_snapshots(), 101u);
    EXPECT_LT(rewind_bytes_used() / 100, 2048u);
}

TEST_F(RewindRing, StepsBackToTheOldestMomentAndNoFurther) {
    rewind_open();
    play_keeping(41);  // snapshots at frames 1, 5, ..., 41: the machine is at the newest
    ASSERT_EQ(snapshots.size(), 11u);
    size_t steps = 0;
    while (rewind_step_back()) ++steps;
    EXPECT_EQ(steps, 10u);
    EXPECT_EQ(machine_state(), snapshots[0]);
    EXPECT_FALSE(rewind_step_back());
    EXPECT_EQ(machine_state(), snapshots[0]) << "the oldest moment stays";
}

// A ring of 384 KiB holds a few seconds of the demo: over 40 seconds it
// never holds more than that, and what it keeps are the newest snapshots,
// one after the other, from the oldest that can be gone back to.
TEST_F(RewindRing, StaysWithinItsBoundAndDropsTheOldestFirst) {
    constexpr size_t BOUND = size_t{384} << 10;
    rewind_open(BOUND);
    size_t most = 0;
    play(2400, frame, [&] {
        most = std::max(most, rewind_bytes_used());
        if ((frame - 1) % REWIND_SNAPSHOT_FRAMES == 0) snapshots.push_back(machine_state());
    });
    EXPECT_LE(most, BOUND);
    size_t kept = rewind_snapshots();
    EXPECT_GT(kept, 10u);
    EXPECT_LT(kept, snapshots.size()) << "the ring is full: old snapshots were dropped";
    size_t steps = 0;
    while (rewind_step_back()) ++steps;
    // The machine had run on past the newest snapshot: one step to it,
    // kept - 1 more to the oldest kept.
    EXPECT_EQ(steps, kept);
    EXPECT_EQ(machine_state(), snapshots[snapshots.size() - kept]);
}

// Rewound while recording: the recording starts over at the moment played
// on from, as after a state load, and the real velkarn-headless replays it
// to its end with the same machine.
TEST_F(RewindRing, ARewindWhileRecordingReplaysExactly) {
    scratch_folder scratch;
    rtc_time_source = rtc_emulated_time;
    rewind_open();
    ASSERT_TRUE(recorder_start(scratch.path("run.vkr").c_str(), false));
    play(300, frame);
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(rewind_step_back());
    recorder_take_state_loads();
    // Other buttons from here on than the first time.
    frame += 3;
    play(200, frame);
    ASSERT_TRUE(recorder_finish());
    EXPECT_EQ(recorder_frames(), 200u) << "the recording holds the session from the rewound moment";
    process_result replayed =
        run_process({build_path("velkarn-headless"), "--replay", scratch.path("run.vkr"), demo()});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find("replay matches"), std::string::npos) << replayed.err;
}

// The offset in a state of the piece named name.
size_t piece_offset(const char* name) {
    size_t offset = STATE_HEADER_SIZE;
    for (size_t i = 0; i < state_piece_count && std::string(state_pieces[i].name) != name; ++i)
        offset += state_pieces[i].size;
    return offset;
}

// A game that never writes its cartridge RAM, and a state put back that
// brings other RAM: the snapshot after the load holds that RAM, though the
// RAM's write count never moved, and the snapshot before it the old RAM.
TEST(RewindLoads, AStatePutBackIsTakenWholeByTheNextSnapshot) {
    scratch_folder scratch;
    std::string image = scratch.put("still.gb", battery_image(0x13, 0x02, {0x18, 0xFE}));  // JR to itself
    ASSERT_TRUE(boot_state_cartridge(image));
    rewind_open();
    unsigned frame = 0;
    play(9, frame);  // snapshots at frames 1, 5 and 9
    bytes before_load = machine_state();
    bytes other = before_load;
    other[piece_offset("ext_ram") + 100] = 0x42;
    state_seal(other.data());
    ASSERT_EQ(state_load_bytes(other.data(), other.size()), nullptr);
    play(4, frame);  // a snapshot at frame 13, with the loaded RAM
    bytes after_load = machine_state();
    EXPECT_EQ(after_load[piece_offset("ext_ram") + 100], 0x42);
    play(2, frame);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(machine_state(), after_load);
    ASSERT_TRUE(rewind_step_back());
    EXPECT_EQ(machine_state(), before_load);
    rewind_close();
    machine_power_off();
}

// Code at 0x100: enable the cartridge RAM, then count the frames at 0xA000
// (16 bits), at line 144 of each.
const bytes frame_counting_code = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00,  // LD A,0x0A ; LD (0x0000),A
    0xF0, 0x44, 0xFE, 0x90,        // loop: LDH A,(0x44) ; CP 144
    0x20, 0xFA,                    // JR NZ,loop
    0x21, 0x00, 0xA0, 0x34,        // LD HL,0xA000 ; INC (HL)
    0x20, 0x02, 0x23, 0x34,        // JR NZ,+2 ; INC HL ; INC (HL)
    0xF0, 0x44, 0xFE, 0x90,        // wait: LDH A,(0x44) ; CP 144
    0x28, 0xFA,                    // JR Z,wait
    0x18, 0xEA,                    // JR loop
};

unsigned counted(const bytes& ram) { return ram.size() > 1 ? ram[0] | ram[1] << 8 : 0; }

// The game's newest save, still waiting to be written when R is pressed,
// reaches the file; the older RAM the rewind brings back does not, until
// the game writes again, and that write keeps the save it replaces.
TEST(RewindBattery, ARewindLeavesTheBatterySaveAlone) {
    scratch_folder scratch;
    std::string image = scratch.put("game.gb", battery_image(0x13, 0x02, frame_counting_code));
    ASSERT_TRUE(boot_state_cartridge(image));
    save_open(image.c_str());
    ASSERT_TRUE(save_enabled());
    rewind_open();
    unsigned frame = 0;
    std::vector<unsigned> counts;  // the game's count as each frame is presented
    play(120, frame, [&] { counts.push_back(counted(bytes(ext_ram, ext_ram + 2))); });
    unsigned newest_count = counts.back();
    ASSERT_GT(newest_count, 100u);
    // From frame 120, the snapshot of frame 117, then nine before it.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(rewind_step_back());
    unsigned rewound_count = counted(bytes(ext_ram, ext_ram + 2));
    EXPECT_EQ(rewound_count, counts[81 - 1]) << "the RAM of the moment rewound to";
    ASSERT_TRUE(scratch.has("game.sav"));
    EXPECT_EQ(counted(scratch.get("game.sav")), newest_count) << "the save waiting was written before the rewind";
    save_frame_tick(save_clock_ms() + 60000);
    save_flush();
    EXPECT_EQ(counted(scratch.get("game.sav")), newest_count) << "the rewound RAM is not written";
    EXPECT_FALSE(scratch.has("game.sav.bak"));

    play(5, frame);
    save_flush();
    EXPECT_EQ(counted(scratch.get("game.sav")), rewound_count + 5) << "the game wrote again: that is saved";
    ASSERT_TRUE(scratch.has("game.sav.bak"));
    EXPECT_EQ(counted(scratch.get("game.sav.bak")), newest_count) << "and the save it replaced is kept";
    rewind_close();
    save_clear_state();
    machine_power_off();
}

}  // namespace
