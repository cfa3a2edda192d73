// The kernel event device: "/dev/input/event0", opened read-only and
// non-blocking at start-up.  After every emulated line at most one record
// is taken; of a key record the code and value are used, other records are
// passed over.  While the device is missing (never there, or gone: a
// handheld's input driver restarting, a pad unplugged) all buttons stay
// released, its descriptor is closed, and the device is looked for again
// about once a second, from the frame tick, until it is back.
//
// The device is not read after every line, which would be close to ten
// thousand system calls a second for keys that are mostly untouched: it is
// set to raise SIGIO when records arrive, the signal only raises a flag, and
// the line loop reads the device only while the flag is up, taking what is
// waiting in one read and then a record per line from that.  A press still
// reaches the game after the line in which it arrived.  Once per frame the
// device is read whatever the flag says (input_frame_tick), for a device
// that cannot signal (the kernel accepts O_ASYNC on a device without
// support for it) or a signal that went astray: so with no key touched
// there is at most one read per frame.
#include "input/event_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "input/joypad.h"
#include "input/program_keys.h"

int event_fd = -1;
unsigned long input_device_reads;

namespace {

volatile std::sig_atomic_t records_waiting;  // raised by SIGIO, and when there may be more

constexpr size_t BATCH_RECORDS = 64;
struct input_event batch[BATCH_RECORDS];
size_t batch_count, batch_next;

// Where the device is looked for while it is missing (null for a
// descriptor handed in), and when it was last looked for.
const char* device_path;
uint64_t looked_for_at_ms;
constexpr uint64_t LOOK_AGAIN_MS = 1000;

uint64_t now_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

void on_records_waiting(int) { records_waiting = 1; }

// SIGIO for the descriptor's records, to this process; the handler is
// installed first, since the signal's default action ends the process.
// Calls the signal interrupts are restarted.  Where this fails the device
// is still read once per frame.
void ask_for_signal(int fd) {
    struct sigaction action = {};
    action.sa_handler = on_records_waiting;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGIO, &action, nullptr) != 0) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && fcntl(fd, F_SETOWN, getpid()) == 0) fcntl(fd, F_SETFL, flags | O_ASYNC);
}

void watch(int fd) {
    event_fd = fd;
    batch_count = batch_next = 0;
    if (fd >= 0) ask_for_signal(fd);
    records_waiting = 1;  // what was there before the signal was asked for
}

// A device that has ended (end of file, or an error other than "nothing
// pending", as when it is unplugged) lets go of every button and key it may
// have been holding, once, and is closed: a key held at that moment (a
// button, fast-forward) would otherwise stay down for the rest of the run.
void device_ended() {
    close(event_fd);
    event_fd = -1;
    looked_for_at_ms = now_ms();
    if (!(joypad_keys_locked & LOCK_BUTTONS)) joypad_set_state(0xFF);
    program_keys_release();
}

// One read of what is waiting, as whole records (the kernel's device gives
// nothing else; the bytes of a short read are dropped).  The flag is
// lowered before the read, so a record that arrives during it raises it
// again; a read that fills the batch may have left more behind.
void read_batch() {
    records_waiting = 0;
    ++input_device_reads;
    ssize_t got = read(event_fd, batch, sizeof batch);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        device_ended();
        return;
    }
    if (got < 0 && errno == EINTR) records_waiting = 1;
    batch_count = got > 0 ? static_cast<size_t>(got) / sizeof batch[0] : 0;
    batch_next = 0;
    if (batch_count == BATCH_RECORDS) records_waiting = 1;
}

}  // namespace

void input_open() { input_open_at("/dev/input/event0"); }

// Closed on exec: a program started from this one (a shell of a launcher,
// say) must not go on holding, or reading, the keys.
void input_open_at(const char* path) {
    device_path = path;
    looked_for_at_ms = now_ms();
    watch(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

void input_use_fd(int fd) {
    device_path = nullptr;
    watch(fd);
}

// One open call a second while the device is missing costs nothing next
// to the frames.
void input_frame_tick() {
    records_waiting = 1;
    if (event_fd >= 0 || !device_path || now_ms() - looked_for_at_ms < LOOK_AGAIN_MS) return;
    looked_for_at_ms = now_ms();
    int fd = open(device_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) watch(fd);
}

// Code 0 is no event: nothing was pending, the read failed, or the record
// is the EV_SYN report.
int input_read_event(struct input_event* record) {
    record->code = 0;
    if (batch_next == batch_count) {
        if (event_fd < 0 || !records_waiting) return 0;
        read_batch();
        if (batch_next == batch_count) return 0;
    }
    *record = batch[batch_next++];
    return record->code != 0;
}

// Only key records drive the buttons and the program's keys: a device that
// also reports axes or LEDs sends records whose codes equal key codes (a
// mouse's REL_Y and the Caps Lock light are both code 1, Escape's).
int input_poll() {
    struct input_event record = {};
    if (!input_read_event(&record)) return 0;
    if (record.type == EV_KEY) joypad_apply_key(record.code, record.value);
    return 1;
}
