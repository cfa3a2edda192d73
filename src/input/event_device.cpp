// The kernel event device: "/dev/input/event0", opened read-only and
// non-blocking once at start-up and never closed.  After every emulated line
// at most one record is taken; of a key record the code and value are used,
// other records are passed over.  If the device is missing every read fails
// and all buttons stay released.
#include "input/event_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "input/joypad.h"
#include "input/program_keys.h"

int event_fd = -1;

void input_open() { event_fd = open("/dev/input/event0", O_RDONLY | O_NONBLOCK); }

void input_use_fd(int fd) { event_fd = fd; }

// A device that has ended (end of file, or an error other than "nothing
// pending", as when it is unplugged) lets go of every button and key it may
// have been holding, once, and is read no more: a key held at that moment
// (a button, fast-forward) would otherwise stay down for the rest of the run.
static void input_device_ended() {
    event_fd = -1;
    if (!(joypad_keys_locked & LOCK_BUTTONS)) joypad_set_state(0xFF);
    program_keys_release();
}

// One read of one whole record.  Code 0 is no event: nothing was pending,
// the read failed, or the record is the EV_SYN report.  A short read (never
// made by the kernel's device) counts as no event too.
int input_read_event(struct input_event* record) {
    record->code = 0;
    if (event_fd < 0) return 0;
    ssize_t got = read(event_fd, record, sizeof *record);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) input_device_ended();
    return got == static_cast<ssize_t>(sizeof *record) && record->code != 0;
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
