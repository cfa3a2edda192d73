// The event-device reader fed through a pipe with the platform's own
// input_event records: presses, releases, repeats, unknown codes, records
// other than key records, the trace key and the program's keys (quit, pause,
// fast-forward, save and load state), one record per poll; and the JOYP
// compositions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "cpu/cpu.h"
#include "input/event_device.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"

namespace {

struct key {
    uint16_t code;
    int32_t value;
};

class EventDevice : public ::testing::Test {
protected:
    int pipe_fds[2] = {-1, -1};

    void SetUp() override {
        boot_blank();
        ASSERT_EQ(pipe(pipe_fds), 0);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        input_use_fd(pipe_fds[0]);
    }
    void TearDown() override {
        input_use_fd(-1);
        close(pipe_fds[0]);
        if (pipe_fds[1] >= 0) close(pipe_fds[1]);
    }
    void send(uint16_t code, int32_t value, uint16_t type = EV_KEY) const {
        struct input_event record = {};
        record.type = type;
        record.code = code;
        record.value = value;
        ASSERT_EQ(write(pipe_fds[1], &record, sizeof record), static_cast<ssize_t>(sizeof record));
    }
    // Frame boundaries, as the main loop makes them at the end of line 143.
    static void frames_pass(int frames) {
        for (int i = 0; i < frames; ++i) joypad_frame_end();
    }
    // Sends the keys and polls once per record, as the main loop does after
    // every line, returning joypad_state after each poll.
    std::vector<uint8_t> play(const std::vector<key>& keys) const {
        std::vector<uint8_t> states;
        for (const key& k : keys) send(k.code, k.value);
        for (size_t i = 0; i < keys.size(); ++i) {
            input_poll();
            states.push_back(joypad_state);
        }
        return states;
    }
};

TEST_F(EventDevice, RecordIsThePlatformInputEvent) {
    EXPECT_EQ(sizeof(struct input_event), sizeof(long) == 8 ? 24u : 16u);
}

TEST_F(EventDevice, EachButtonKeyClearsAndSetsItsBit) {
    const struct { uint16_t code; uint8_t bit; } buttons[] = {
        {KEY_ENTER, JOY_START}, {KEY_BACKSPACE, JOY_SELECT}, {KEY_Z, JOY_B}, {KEY_X, JOY_A}, {KEY_DOWN, JOY_DOWN},
        {KEY_UP, JOY_UP}, {KEY_LEFT, JOY_LEFT}, {KEY_RIGHT, JOY_RIGHT},
    };
    for (const auto& button : buttons) {
        std::vector<uint8_t> states = play({{button.code, 1}, {button.code, 2}});
        EXPECT_EQ(states[0], static_cast<uint8_t>(0xFF & ~button.bit)) << "code " << button.code;
        EXPECT_EQ(states[1], static_cast<uint8_t>(0xFF & ~button.bit)) << "a repeat keeps it pressed";
        frames_pass(2);
        EXPECT_EQ(play({{button.code, 0}}).at(0), 0xFF) << "code " << button.code;
    }
}

TEST_F(EventDevice, TakesOneRecordPerPoll) {
    frames_pass(2);
    send(KEY_DOWN, 1);
    frames_pass(2);
    EXPECT_EQ(input_poll(), 1);
    frames_pass(2);
    send(KEY_RIGHT, 1);
    send(KEY_DOWN, 0);
    send(KEY_RIGHT, 0);
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xF6);
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xFE) << "Down, held for frames, let go at once";
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xFE) << "Right, pressed in this frame, stays pressed";
    EXPECT_EQ(input_poll(), 0) << "nothing pending";
    frames_pass(1);
    EXPECT_EQ(joypad_state, 0xFE) << "for the whole of the next frame";
    frames_pass(1);
    EXPECT_EQ(joypad_state, 0xFF);
}

// A press and its release within one frame, and a press late in a frame
// released early in the next: a game that reads the buttons once a frame
// sees each, since the button stays pressed until the second frame
// boundary after its press.  A second press while a release waits keeps
// the button pressed.
TEST_F(EventDevice, AButtonStaysPressedForAFrameAfterItsPress) {
    std::vector<uint8_t> states = play({{KEY_X, 1}, {KEY_X, 0}});
    EXPECT_EQ(states[1], 0xEF) << "released in its frame: still pressed";
    frames_pass(1);
    EXPECT_EQ(joypad_state, 0xEF);
    frames_pass(1);
    EXPECT_EQ(joypad_state, 0xFF);

    play({{KEY_Z, 1}});
    frames_pass(1);
    EXPECT_EQ(play({{KEY_Z, 0}}).at(0), 0xDF) << "released just after the boundary";
    frames_pass(1);
    EXPECT_EQ(joypad_state, 0xFF);

    play({{KEY_UP, 1}, {KEY_UP, 0}, {KEY_UP, 1}});
    frames_pass(3);
    EXPECT_EQ(joypad_state, 0xFB) << "pressed again: held";
    play({{KEY_UP, 0}});
    EXPECT_EQ(joypad_state, 0xFF);
}

// With no key touched the device is not read after a line, only once per
// frame; a record that arrives is read at the next poll, with whatever else
// waits, in one read.
TEST_F(EventDevice, ReadsTheDeviceOnlyWhenRecordsWait) {
    input_poll();  // what was there before the device was watched
    unsigned long reads = input_device_reads;
    for (int line = 0; line < 10 * 154; ++line) input_poll();
    EXPECT_EQ(input_device_reads, reads) << "ten frames of lines without a key";
    for (int frame = 0; frame < 10; ++frame) {
        input_frame_tick();
        for (int line = 0; line < 154; ++line) input_poll();
    }
    EXPECT_EQ(input_device_reads, reads + 10) << "one read per frame";
    reads = input_device_reads;
    send(KEY_LEFT, 1);
    send(KEY_LEFT, 0);
    send(KEY_RIGHT, 1);
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xFD) << "taken in the first poll after it arrived";
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xFC);
    EXPECT_EQ(input_device_reads, reads + 1) << "three records, one read";
    for (int line = 0; line < 154; ++line) input_poll();
    EXPECT_LE(input_device_reads, reads + 2);
}

TEST_F(EventDevice, IgnoresWhatIsNoButton) {
    std::vector<uint8_t> states = play({{KEY_A, 1}, {KEY_SPACE, 1}, {KEY_ENTER, 3}, {KEY_ENTER, -1},
                                        {KEY_UP, 0}, {KEY_C, 1}, {KEY_C, 0}});
    for (uint8_t state : states) EXPECT_EQ(state, 0xFF) << "none of these drives a button";
    // Code 0 (the EV_SYN report) is no event.
    send(0, 1, EV_SYN);
    EXPECT_EQ(input_poll(), 0);
}

struct other_record {
    const char* name;
    uint16_t type, code;
    int32_t value;
};

// Records of other types whose codes equal those of keys the system knows:
// each is taken (one per poll) and changes nothing.
const other_record other_records[] = {
    {"mouse moved down a step (REL_Y, Escape's code)", EV_REL, REL_Y, 1},
    {"Caps Lock light on (LED_CAPSL, Escape's code)", EV_LED, LED_CAPSL, 1},
    {"axis report with X's code", EV_ABS, KEY_X, 1},
    {"axis report with Enter's code", EV_ABS, KEY_ENTER, 0},
    {"scan code report with the trace key's code", EV_MSC, KEY_C, 1},
    {"switch with Left's code", EV_SW, KEY_LEFT, 1},
    {"axis report with Tab's code", EV_ABS, KEY_TAB, 1},
    {"axis report with P's code", EV_ABS, KEY_P, 1},
};

TEST_F(EventDevice, OnlyKeyRecordsDriveAnything) {
    trace_countdown = 0;
    for (const other_record& r : other_records) {
        send(r.code, r.value, r.type);
        EXPECT_EQ(input_poll(), 1) << r.name;
        EXPECT_EQ(joypad_state, 0xFF) << r.name;
        EXPECT_EQ(joypad_new_presses, 0) << r.name;
        EXPECT_EQ(input_requests, 0u) << r.name;
        EXPECT_EQ(fast_forward_held, 0) << r.name;
        EXPECT_EQ(trace_countdown, 0) << r.name;
    }
    send(KEY_X, 1);
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xEF) << "the same code as a key record";
}

TEST_F(EventDevice, TraceKeyTracesOneInstructionPerPress) {
    trace_countdown = 0;
    play({{KEY_C, 1}});
    EXPECT_EQ(trace_countdown, 1);
    trace_countdown = 0;  // the CPU traced its instruction
    play({{KEY_C, 2}, {KEY_C, 2}, {KEY_C, 0}});
    EXPECT_EQ(trace_countdown, 0) << "holding the key traces no more";
}

// Select was never driven, so menus, item orders and the A+B+Select+Start
// soft reset of many games could not be reached.  Backspace holds it like
// any other button, together with the others.
TEST_F(EventDevice, BackspaceHoldsSelectSoThatGamesCanBeSoftReset) {
    play({{KEY_X, 1}, {KEY_Z, 1}, {KEY_BACKSPACE, 1}, {KEY_ENTER, 1}});
    bus_write8(0xFF00, 0x10);
    EXPECT_EQ(bus_read8(0xFF00) & 0x0F, 0x0) << "A, B, Select and Start all read pressed";
    frames_pass(2);
    play({{KEY_BACKSPACE, 0}});
    EXPECT_EQ(bus_read8(0xFF00) & 0x0F, 0x4) << "Select released";
}

struct request_key {
    uint16_t code;
    uint32_t request;
};

// Each of the program's keys leaves its request when pressed, once per
// press: a repeat or a release leaves nothing, and no button changes.  The
// requests stay until they are taken.
TEST_F(EventDevice, ProgramKeysLeaveTheirRequestOncePerPress) {
    const request_key keys[] = {{KEY_ESC, REQUEST_QUIT}, {KEY_P, REQUEST_PAUSE},
                                {KEY_F2, REQUEST_SAVE_STATE}, {KEY_F4, REQUEST_LOAD_STATE}};
    for (const request_key& k : keys) {
        play({{k.code, 0}});
        EXPECT_EQ(input_requests, 0u) << "a release with no press, code " << k.code;
        play({{k.code, 1}, {k.code, 2}, {k.code, 2}});
        EXPECT_EQ(joypad_state, 0xFF);
        EXPECT_EQ(input_take_requests(), k.request) << "code " << k.code;
        play({{k.code, 2}, {k.code, 0}});
        EXPECT_EQ(input_take_requests(), 0u) << "repeats and the release, code " << k.code;
        play({{k.code, 1}, {k.code, 0}});
        EXPECT_EQ(input_take_requests(), k.request) << "the next press, code " << k.code;
    }
    play({{KEY_P, 1}, {KEY_P, 0}, {KEY_F2, 1}});
    EXPECT_EQ(input_requests, REQUEST_PAUSE | REQUEST_SAVE_STATE) << "left until taken";
    EXPECT_EQ(input_take_requests(), REQUEST_PAUSE | REQUEST_SAVE_STATE);
    EXPECT_EQ(input_requests, 0u) << "taking clears them";
}

TEST_F(EventDevice, FastForwardIsHeldWhileTabIsDown) {
    play({{KEY_TAB, 1}});
    EXPECT_EQ(fast_forward_held, 1);
    play({{KEY_TAB, 2}, {KEY_RIGHT, 1}});
    EXPECT_EQ(fast_forward_held, 1) << "repeats and other keys keep it";
    play({{KEY_TAB, 0}});
    EXPECT_EQ(fast_forward_held, 0);
    EXPECT_EQ(input_requests, 0u) << "fast-forward is a flag, not a request";
}

// Unplugged while Tab is held: fast-forward must not stay on for the rest
// of the run, any more than a button stays pressed.
TEST_F(EventDevice, EndOfTheDeviceLetsGoOfFastForward) {
    play({{KEY_TAB, 1}, {KEY_LEFT, 1}});
    close(pipe_fds[1]);
    pipe_fds[1] = -1;
    EXPECT_EQ(input_poll(), 0);
    EXPECT_EQ(fast_forward_held, 0);
    EXPECT_EQ(joypad_state, 0xFF);
}

// Each press is noted for the CPU (which ends STOP and requests the joypad
// interrupt from it); releases, repeats and a button already held are not.
TEST_F(EventDevice, PressesAreNotedForTheCpu) {
    play({{KEY_LEFT, 0}, {KEY_LEFT, 2}});
    EXPECT_EQ(joypad_new_presses, 0) << "releases and repeats are no presses";
    play({{KEY_LEFT, 1}, {KEY_X, 1}});
    EXPECT_EQ(joypad_new_presses, JOY_LEFT | JOY_A);
    joypad_new_presses = 0;  // the CPU took them
    play({{KEY_LEFT, 1}});
    EXPECT_EQ(joypad_new_presses, 0) << "a button already pressed is no new press";
}

TEST_F(EventDevice, AShortRecordIsNoEvent) {
    struct input_event record = {};
    record.code = KEY_ENTER;
    record.value = 1;
    ASSERT_EQ(write(pipe_fds[1], &record, sizeof record - 4), static_cast<ssize_t>(sizeof record - 4));
    EXPECT_EQ(input_poll(), 0);
    EXPECT_EQ(joypad_state, 0xFF);
}

TEST_F(EventDevice, WithoutADeviceEveryButtonStaysReleased) {
    input_use_fd(-1);
    EXPECT_EQ(input_poll(), 0);
    close(pipe_fds[1]);
    pipe_fds[1] = -1;
    input_use_fd(pipe_fds[0]);
    EXPECT_EQ(input_poll(), 0) << "end of file";
    bus_write8(0xFF00, 0x20);
    EXPECT_EQ(bus_read8(0xFF00), 0xEF);
}

// A program started from this one (a launcher's shell, say) does not
// inherit the device: it would hold it open, or read keys meant here.
TEST(EventDeviceOpen, IsClosedOnExec) {
    scratch_folder dir;
    std::string device = dir.path("event0");
    ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    input_open_at(device.c_str());
    ASSERT_GE(event_fd, 0);
    int flags = fcntl(event_fd, F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0) << "descriptor flags " << flags;
    close(event_fd);
    input_use_fd(-1);
}

std::vector<uint8_t> key_records(const std::vector<key>& keys) {
    std::vector<uint8_t> bytes;
    for (const key& k : keys) {
        struct input_event record = {};
        record.type = EV_KEY;
        record.code = k.code;
        record.value = k.value;
        const auto* at = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), at, at + sizeof record);
    }
    return bytes;
}

// A handheld's input driver that restarts takes the device away and brings
// it back: the ended device's descriptor is closed (not left open for the
// rest of the run), and the device is looked for again about once a second
// until it is there, then read as before.  A regular file stands for the
// device: its records, then its end.
TEST(EventDeviceOpen, IsClosedWhenItEndsAndOpenedAgainWhenItIsBack) {
    boot_blank();
    scratch_folder dir;
    std::string device = dir.put("event0", key_records({{KEY_LEFT, 1}}));
    input_open_at(device.c_str());
    int first = event_fd;
    ASSERT_GE(first, 0);
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xFF & ~JOY_LEFT);
    input_frame_tick();
    EXPECT_EQ(input_poll(), 0) << "the end of the device";
    EXPECT_EQ(event_fd, -1);
    EXPECT_EQ(fcntl(first, F_GETFD), -1) << "the ended device's descriptor is still open";
    EXPECT_EQ(joypad_state, 0xFF) << "let go when it ended";

    ASSERT_EQ(unlink(device.c_str()), 0);
    usleep(1100 * 1000);
    input_frame_tick();
    EXPECT_EQ(event_fd, -1) << "still missing";
    dir.put("event0", key_records({{KEY_X, 1}}));
    input_frame_tick();
    EXPECT_EQ(event_fd, -1) << "looked for at most once a second";
    usleep(1100 * 1000);
    input_frame_tick();
    ASSERT_GE(event_fd, 0) << "back";
    EXPECT_EQ(input_poll(), 1);
    EXPECT_EQ(joypad_state, 0xFF & ~JOY_A);
    input_use_fd(-1);
}

struct joyp_case {
    uint8_t stored;
    uint8_t state;
    uint8_t read;
};

class JoypRead : public ::testing::TestWithParam<joyp_case> {};

TEST_P(JoypRead, ComposesTheSelectedRow) {
    boot_blank();
    const joyp_case& c = GetParam();
    joypad_set_state(c.state);
    EXPECT_EQ(joypad_read(c.stored), c.read);
    bus_write8(0xFF00, c.stored);
    EXPECT_EQ(bus_read8(0xFF00), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoypRead,
    ::testing::Values(joyp_case{0x20, 0xF6, 0xE6},   // directions: Down and Right held
                      joyp_case{0xE0, 0xF6, 0xE6},   // bits 7-6 read 1 whatever is written
                      joyp_case{0x10, 0x7F, 0xD7},   // buttons: Start held
                      joyp_case{0x10, 0xCF, 0xDC},   // B and A held
                      joyp_case{0x10, 0xFF, 0xDF},   // buttons: none held
                      joyp_case{0x30, 0x00, 0xFF},   // neither row: all released
                      joyp_case{0x00, 0x7E, 0xC6},   // both rows: Start and Right pull lines 3 and 0
                      joyp_case{0xCF, 0x00, 0xC0}));

}  // namespace
