// The joypad state that JOYP reads, and the key codes that drive it.
#pragma once
#include <cstdint>

// One bit per button, 0 = pressed: 7 Start, 6 Select, 5 B, 4 A,
// 3 Down, 2 Up, 1 Left, 0 Right.
extern uint8_t joypad_state;
// The buttons that went from released to pressed since the CPU last took
// them (1 = newly pressed, bits as in joypad_state): the request the input
// leaves for the CPU, which ends STOP and raises the joypad interrupt.
extern uint8_t joypad_new_presses;

// While a recording is made, or the rewind ring keeps the buttons of the
// frames it may play again, every change of joypad_state is also noted
// here, the new state each time, for the host to take between two lines
// (the keyboard may press and release a button between the same two lines,
// which the state alone would hide).  A full log keeps the latest state in
// its last entry.  joypad_logging holds a bit for each taker.
constexpr unsigned JOYPAD_LOG_CAPACITY = 64;
enum : uint8_t { JOYPAD_LOG_RECORDING = 1u << 0, JOYPAD_LOG_REWIND = 1u << 1 };
extern uint8_t joypad_logging;
extern uint8_t joypad_log[JOYPAD_LOG_CAPACITY];
extern unsigned joypad_log_count;

// The keys that reach the machine itself and do nothing while their bit is
// set here: a replay plays its recorded buttons alone, and a recording
// holds nothing its replay could not repeat (the trace key sets machine
// state that it does not record).
enum : uint8_t { LOCK_BUTTONS = 1u << 0, LOCK_TRACE_KEY = 1u << 1 };
extern uint8_t joypad_keys_locked;

enum : uint8_t {
    JOY_RIGHT = 0x01, JOY_LEFT = 0x02, JOY_UP = 0x04, JOY_DOWN = 0x08,
    JOY_A = 0x10, JOY_B = 0x20, JOY_SELECT = 0x40, JOY_START = 0x80,
};

// Linux key codes the system knows.
enum : uint16_t {
    KEYCODE_ESC = 1, KEYCODE_BACKSPACE = 14, KEYCODE_TAB = 15, KEYCODE_R = 19, KEYCODE_P = 25, KEYCODE_ENTER = 28,
    KEYCODE_Z = 44, KEYCODE_X = 45, KEYCODE_C = 46, KEYCODE_F2 = 60, KEYCODE_F4 = 62,
    KEYCODE_UP = 103, KEYCODE_LEFT = 105, KEYCODE_RIGHT = 106, KEYCODE_DOWN = 108,
};

// The JOYP read: the stored row selection composed with the selected rows.
uint8_t joypad_read(uint8_t stored);
// Sets the whole state, releases included at once; a bit that goes from
// released to pressed is noted in joypad_new_presses.
void joypad_set_state(uint8_t state);
// The buttons whose keys are held down now (bits as in joypad_state).
uint8_t joypad_keys_held();
// The buttons back to the keys held, after a save state brought back the
// buttons of another moment: nothing is noted as newly pressed.
void joypad_follow_keys(uint8_t held);
// Applies one key record (value 1 press, 0 release, other values ignored):
// a button key to joypad_state, any other key the program knows to
// program_keys.h.  A button released within a frame of its press stays
// pressed until the second frame boundary after the press.
void joypad_apply_key(uint16_t code, int32_t value);
// At every frame boundary: the releases whose frame is over take effect.
void joypad_frame_end();
void joypad_clear_state();
