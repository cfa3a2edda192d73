// The joypad: joypad_state holds one bit per button (0 = pressed), the JOYP
// read composes it with the rows the game selected, and key records from the
// event device or the SDL keyboard drive it.  Each press is noted in
// joypad_new_presses for the CPU, which ends STOP and requests the joypad
// interrupt from it; while a recording is made each change is also logged
// for the host, and keys that are locked (during a replay) do nothing.
//
// A game reads the buttons once a frame, so a key pressed and let go
// between two of its reads would never be seen: a press and release that
// come in one frame (the SDL keyboard's events are taken once a frame,
// together) or across the end of one.  So a button stays pressed until the
// second frame boundary after its press at least, one whole frame; a
// release that comes sooner waits for that boundary.
#include "input/joypad.h"

#include "input/program_keys.h"

uint8_t joypad_state;
uint8_t joypad_new_presses;
uint8_t joypad_logging;
uint8_t joypad_log[JOYPAD_LOG_CAPACITY];
unsigned joypad_log_count;
uint8_t joypad_keys_locked;

namespace {

// Buttons pressed since the last frame boundary, and in the frame before;
// buttons whose key is up but which stay pressed until their frame is over.
uint8_t pressed_this_frame, pressed_last_frame;
uint8_t releases_waiting;

// The button a key drives, or 0.
uint8_t button_of(uint16_t code) {
    switch (code) {
    case KEYCODE_ENTER: return JOY_START;
    case KEYCODE_BACKSPACE: return JOY_SELECT;
    case KEYCODE_Z: return JOY_B;
    case KEYCODE_X: return JOY_A;
    case KEYCODE_DOWN: return JOY_DOWN;
    case KEYCODE_UP: return JOY_UP;
    case KEYCODE_LEFT: return JOY_LEFT;
    case KEYCODE_RIGHT: return JOY_RIGHT;
    default: return 0;
    }
}

constexpr int32_t KEY_RELEASED = 0;
constexpr int32_t KEY_PRESSED = 1;

}  // namespace

// With bit 5 of the stored byte low the button row drives the low nibble
// (Start, Select, B, A), with bit 4 low the direction row (Down, Up, Left,
// Right); with both low a line reads 0 if a button of either row pulls it
// down, with neither low every line reads 1, all released.  Bits 7 and 6
// are not wired and read 1.
uint8_t joypad_read(uint8_t stored) {
    unsigned lines = 0x0F;
    if (!(stored & 0x20)) lines &= joypad_state >> 4;
    if (!(stored & 0x10)) lines &= joypad_state & 0x0Fu;
    return static_cast<uint8_t>(0xC0 | (stored & 0x30) | lines);
}

// Every change of the buttons the game sees passes here: a button that goes
// from released to pressed is noted for the CPU, and while a recording is
// made the new state is logged.
static void change_to(uint8_t state) {
    if (joypad_logging && state != joypad_state) {
        if (joypad_log_count < JOYPAD_LOG_CAPACITY) ++joypad_log_count;
        joypad_log[joypad_log_count - 1] = state;
    }
    joypad_new_presses |= static_cast<uint8_t>(joypad_state & ~state);
    joypad_state = state;
}

void joypad_set_state(uint8_t state) {
    change_to(state);
    releases_waiting = 0;
}

uint8_t joypad_keys_held() { return joypad_state | releases_waiting; }

void joypad_follow_keys(uint8_t held) {
    joypad_state = held;
    releases_waiting = 0;
}

void joypad_frame_end() {
    uint8_t due = releases_waiting & static_cast<uint8_t>(~pressed_this_frame);
    if (due) change_to(joypad_state | due);
    releases_waiting &= static_cast<uint8_t>(~due);
    pressed_last_frame = pressed_this_frame;
    pressed_this_frame = 0;
}

static void press(uint8_t button) {
    change_to(static_cast<uint8_t>(joypad_state & ~button));
    releases_waiting &= static_cast<uint8_t>(~button);
    pressed_this_frame |= button;
}

static void release(uint8_t button) {
    if (button & (pressed_this_frame | pressed_last_frame)) releases_waiting |= button;
    else change_to(joypad_state | button);
}

// Value 1 is a press, 0 a release; anything else (the key repeat 2) changes
// nothing.  The keys that are no button speak to the program
// (program_keys.cpp).  A key applied twice changes nothing the second time
// (a press noted again only keeps its button longer).
void joypad_apply_key(uint16_t code, int32_t value) {
    if (value != KEY_PRESSED && value != KEY_RELEASED) return;
    if (program_key_apply(code, value == KEY_PRESSED)) return;
    uint8_t button = button_of(code);
    if (!button || (joypad_keys_locked & LOCK_BUTTONS)) return;
    if (value == KEY_PRESSED) press(button);
    else release(button);
}

void joypad_clear_state() {
    joypad_state = 0;
    joypad_new_presses = 0;
    pressed_this_frame = pressed_last_frame = releases_waiting = 0;
    joypad_logging = 0;
    joypad_log_count = 0;
    joypad_keys_locked = 0;
}
