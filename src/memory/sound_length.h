// The one part of the sound hardware that programs can see without hearing
// it: the channels' on flags in NR52 bits 3-0, which their length counters
// clear.  A program that starts a channel with a short length and polls
// NR52 until it goes off measures time against the sound's clock (the
// length counters step at 256 Hz whatever the CPU's speed): test cartridges
// use it to tell the CPU's speed and to line up with that clock.  Nothing is
// played.
#pragma once
#include <cstdint>

constexpr unsigned SOUND_CHANNELS = 4;

extern uint8_t sound_channels_on;                     // NR52 bits 3-0
extern uint16_t sound_length[SOUND_CHANNELS];         // length steps left
extern uint64_t sound_counted_at[SOUND_CHANNELS];     // console cycles (4194304 a second) counted up to

// NR52 (FF26): the power bit as written, bits 6-4 reading 1, the channels'
// flags in bits 3-0.
uint8_t sound_status_read();
// A sound register after the byte is stored: the length registers, the
// DACs (a channel whose DAC is off is off), the triggers with their length
// enables, the power.
void sound_register_written(uint16_t address, uint8_t value);
// As the start-up program leaves it: channel 1 on, from its chime.
void sound_reset();
void sound_clear_state();
