// The program's own keys, a table of what pressing and releasing each one
// does.  The trace key sets the CPU's trace countdown directly (it belongs to
// the machine); all the others only leave a request or a flag for the host.
#include "input/program_keys.h"

#include "cpu/cpu.h"
#include "input/joypad.h"

uint32_t input_requests;
uint8_t fast_forward_held;
uint8_t rewind_held;

void input_request(uint32_t request) { input_requests |= request; }

uint32_t input_take_requests() {
    uint32_t taken = input_requests;
    input_requests = 0;
    return taken;
}

namespace {

void nothing() {}
void trace_next_instruction() {
    if (!(joypad_keys_locked & LOCK_TRACE_KEY)) trace_countdown = 1;
}
void ask_quit() { input_request(REQUEST_QUIT); }
void ask_pause() { input_request(REQUEST_PAUSE); }
void ask_save_state() { input_request(REQUEST_SAVE_STATE); }
void ask_load_state() { input_request(REQUEST_LOAD_STATE); }
void hold_fast_forward() { fast_forward_held = 1; }
void let_go_fast_forward() { fast_forward_held = 0; }
void hold_rewind() { rewind_held = 1; }
void let_go_rewind() { rewind_held = 0; }

struct program_key {
    uint16_t code;
    void (*press)();
    void (*release)();
};

const program_key program_keys[] = {
    {KEYCODE_C, trace_next_instruction, nothing},
    {KEYCODE_ESC, ask_quit, nothing},
    {KEYCODE_P, ask_pause, nothing},
    {KEYCODE_TAB, hold_fast_forward, let_go_fast_forward},
    {KEYCODE_R, hold_rewind, let_go_rewind},
    {KEYCODE_F2, ask_save_state, nothing},
    {KEYCODE_F4, ask_load_state, nothing},
};
constexpr unsigned PROGRAM_KEY_COUNT = sizeof program_keys / sizeof program_keys[0];

uint32_t keys_down;  // bit i: program_keys[i] is held

}  // namespace

bool program_key_apply(uint16_t code, bool pressed) {
    for (unsigned i = 0; i < PROGRAM_KEY_COUNT; ++i) {
        if (program_keys[i].code != code) continue;
        uint32_t bit = 1u << i;
        if (pressed == ((keys_down & bit) != 0)) return true;
        keys_down ^= bit;
        (pressed ? program_keys[i].press : program_keys[i].release)();
        return true;
    }
    return false;
}

void program_keys_release() {
    for (unsigned i = 0; i < PROGRAM_KEY_COUNT; ++i)
        if (keys_down & (1u << i)) program_keys[i].release();
    keys_down = 0;
}

void program_keys_clear_state() {
    input_requests = 0;
    fast_forward_held = 0;
    rewind_held = 0;
    keys_down = 0;
}
