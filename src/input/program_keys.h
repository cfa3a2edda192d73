// The keys that speak to the program rather than press a console button:
// quit, pause, fast-forward, rewind, save and load state, and the trace
// key.  The
// input layer only leaves requests and flags here; the host takes them
// between lines, so that nothing below the host calls up into it.
#pragma once
#include <cstdint>

// Requests, one bit each, left until the host takes them.
enum : uint32_t {
    REQUEST_QUIT = 1u << 0,
    REQUEST_PAUSE = 1u << 1,       // pause, or resume when paused
    REQUEST_SAVE_STATE = 1u << 2,
    REQUEST_LOAD_STATE = 1u << 3,
};
extern uint32_t input_requests;
// Non-zero while the fast-forward key, and the rewind key, is held down.
extern uint8_t fast_forward_held;
extern uint8_t rewind_held;

// Leaves a request (SDL's window close is one).
void input_request(uint32_t request);
// The requests left since the last call; they are cleared.
uint32_t input_take_requests();
// A press (true) or release of code: false when code is none of these keys.
// A key pressed while already down, or released while up, changes nothing,
// so a key that reaches the program from two sources acts once.
bool program_key_apply(uint16_t code, bool pressed);
// Lets go of every key of this kind that is down (its device has ended).
void program_keys_release();
void program_keys_clear_state();
