// PLACEHOLDER: the joypad comes with its issue.
#include "input/joypad.h"

uint8_t joypad_state;

uint8_t joypad_read(uint8_t stored) { return stored; }
void joypad_set_state(uint8_t state) { joypad_state = state; }
void joypad_apply_key(uint16_t, int32_t) {}
void joypad_clear_state() { joypad_state = 0; }
