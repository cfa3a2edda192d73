// The event device going wrong in the middle of a run: missing, unreadable,
// short reads, end of file.  The main loop polls after every line, as the
// program does; whatever the device does, the frames keep coming and no
// button is left pressed that the device did not hold down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "host/frame_loop.h"
#include "input/event_device.h"
#include "input/joypad.h"
#include "support/machine_fixture.h"

namespace {

constexpr unsigned RUN_FRAMES = 40;

// What the test does to the device at the start of a frame.
using device_action = std::function<void()>;

unsigned frames_done;
std::map<unsigned, device_action> schedule;

void count_frame() {
    auto action = schedule.find(frames_done);
    if (action != schedule.end()) action->second();
    if (++frames_done >= RUN_FRAMES) host_request_quit();
}

void poll_device() { input_poll(); }
void idle() {}

// Runs the machine for RUN_FRAMES frames through the main loop and returns
// how many it presented.
unsigned run_with_device() {
    boot_blank();
    frames_done = 0;
    host_quit_requested = 0;
    running = 1;
    quit = 0;
    frame_hooks = {count_frame, poll_device, idle};
    frame_loop();
    host_quit_requested = 0;
    return frames_done;
}

class FailingDevice : public ::testing::Test {
protected:
    int pipe_fds[2] = {-1, -1};
    struct input_event record = {};

    void SetUp() override {
        ASSERT_EQ(pipe(pipe_fds), 0);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        schedule = {{0, [this] { input_use_fd(pipe_fds[0]); }}};
    }
    void TearDown() override {
        input_use_fd(-1);
        close(pipe_fds[0]);
        close_writer();
    }
    void close_writer() {
        if (pipe_fds[1] >= 0) close(pipe_fds[1]);
        pipe_fds[1] = -1;
    }
    // Writes bytes [from, to) of a key record.
    void send_part(uint16_t code, int32_t value, size_t from, size_t to) {
        record = {};
        record.type = EV_KEY;
        record.code = code;
        record.value = value;
        const char* bytes = reinterpret_cast<const char*>(&record);
        ASSERT_EQ(write(pipe_fds[1], bytes + from, to - from), static_cast<ssize_t>(to - from));
    }
    void send(uint16_t code, int32_t value) { send_part(code, value, 0, sizeof record); }
};

TEST_F(FailingDevice, MissingOrUnreadableLeavesEveryButtonReleased) {
    int write_only = open("/dev/null", O_WRONLY);
    int folder = open("/", O_RDONLY | O_DIRECTORY);
    int missing = open("/dev/input/velkarn-no-such-device", O_RDONLY | O_NONBLOCK);
    for (int fd : {missing, write_only, folder}) {
        schedule = {{0, [fd] { input_use_fd(fd); }}};
        EXPECT_EQ(run_with_device(), RUN_FRAMES) << "fd " << fd;
        EXPECT_EQ(joypad_state, 0xFF) << "fd " << fd;
    }
    close(write_only);
    close(folder);
}

// A record split over two reads is two short reads: neither is an event,
// and the records after them are read whole again.
TEST_F(FailingDevice, ShortReadsMidRunAreNoEvents) {
    uint8_t after_split = 0, at_end = 0;
    schedule[5] = [this] { send(KEY_RIGHT, 1); };
    schedule[10] = [this] { send_part(KEY_LEFT, 1, 0, sizeof record / 2); };
    schedule[12] = [this] { send_part(KEY_LEFT, 1, sizeof record / 2, sizeof record); };
    schedule[14] = [&after_split] { after_split = joypad_state; };
    schedule[15] = [this] { send(KEY_RIGHT, 0); };
    schedule[RUN_FRAMES - 1] = [&at_end] { at_end = joypad_state; };
    EXPECT_EQ(run_with_device(), RUN_FRAMES);
    EXPECT_EQ(after_split, 0xFF & ~JOY_RIGHT) << "Right held, the split Left press not taken";
    EXPECT_EQ(at_end, 0xFF);
}

// The device ends (its writer gone, as when the device is unplugged) while a
// button is held: the emulation runs on and the button does not stay stuck.
TEST_F(FailingDevice, EndOfFileMidRunReleasesTheButtons) {
    uint8_t while_held = 0;
    schedule[5] = [this] { send(KEY_RIGHT, 1); };
    schedule[8] = [&while_held] { while_held = joypad_state; };
    schedule[10] = [this] { close_writer(); };
    EXPECT_EQ(run_with_device(), RUN_FRAMES);
    EXPECT_EQ(while_held, 0xFF & ~JOY_RIGHT);
    EXPECT_EQ(joypad_state, 0xFF);
}

}  // namespace
