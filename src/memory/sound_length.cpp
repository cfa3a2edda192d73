// The channels' length counters, worked out when NR52 is read or a channel's
// control register is written: the steps of the 256 Hz length clock since
// they were last counted, on the console's running time (the lines before
// and the current line so far), which runs at the same rate at either CPU
// speed.
#include "memory/sound_length.h"

#include "memory/rtc.h"
#include "memory/stores.h"

uint8_t sound_channels_on;
uint16_t sound_length[SOUND_CHANNELS];
uint64_t sound_counted_at[SOUND_CHANNELS];

namespace {

// 4194304 / 256.
constexpr uint64_t LENGTH_STEP_CYCLES = 16384;

// Each channel's length register and the bits of its length, the register
// whose DAC bits (dac_mask) keep it on, and its control register (trigger
// bit 7, length enable bit 6).
struct channel_registers {
    uint16_t length, dac, control;
    uint8_t length_mask, dac_mask;
};

constexpr channel_registers channels[SOUND_CHANNELS] = {
    {0xFF11, 0xFF12, 0xFF14, 0x3F, 0xF8},
    {0xFF16, 0xFF17, 0xFF19, 0x3F, 0xF8},
    {0xFF1B, 0xFF1A, 0xFF1E, 0xFF, 0x80},
    {0xFF20, 0xFF21, 0xFF23, 0x3F, 0xF8},
};

uint8_t& reg(uint16_t address) { return io_regs[address - 0xFF00]; }

// The length steps since the channel was last counted, taken off its
// length while its control register enables them; at 0 it goes off.
void count_length(unsigned channel) {
    uint64_t now = rtc_cycles_run();
    uint64_t steps = now / LENGTH_STEP_CYCLES - sound_counted_at[channel] / LENGTH_STEP_CYCLES;
    sound_counted_at[channel] = now;
    uint8_t bit = static_cast<uint8_t>(1u << channel);
    if (!(sound_channels_on & bit) || !(reg(channels[channel].control) & 0x40)) return;
    if (steps >= sound_length[channel]) {
        sound_length[channel] = 0;
        sound_channels_on &= static_cast<uint8_t>(~bit);
    } else {
        sound_length[channel] = static_cast<uint16_t>(sound_length[channel] - steps);
    }
}

uint16_t full_length(unsigned channel) { return static_cast<uint16_t>(channels[channel].length_mask + 1u); }

}  // namespace

uint8_t sound_status_read() {
    for (unsigned channel = 0; channel < SOUND_CHANNELS; ++channel) count_length(channel);
    return static_cast<uint8_t>((reg(0xFF26) & 0x80) | 0x70 | sound_channels_on);
}

// The control register's old length enable counts the steps before the
// write; a trigger turns the channel on if its DAC is, with a full length
// if the old one ran out.
void sound_register_written(uint16_t address, uint8_t value) {
    if (address == 0xFF26 && !(value & 0x80)) sound_channels_on = 0;
    for (unsigned channel = 0; channel < SOUND_CHANNELS; ++channel) {
        const channel_registers& c = channels[channel];
        uint8_t bit = static_cast<uint8_t>(1u << channel);
        if (address == c.length) {
            sound_length[channel] = static_cast<uint16_t>(full_length(channel) - (value & c.length_mask));
        } else if (address == c.dac && !(value & c.dac_mask)) {
            sound_channels_on &= static_cast<uint8_t>(~bit);
        } else if (address == c.control) {
            count_length(channel);
            if (!(value & 0x80)) continue;
            if (reg(c.dac) & c.dac_mask) sound_channels_on |= bit;
            if (sound_length[channel] == 0) sound_length[channel] = full_length(channel);
        }
    }
}

void sound_reset() {
    sound_clear_state();
    sound_channels_on = 0x01;
    for (unsigned channel = 0; channel < SOUND_CHANNELS; ++channel) sound_length[channel] = full_length(channel);
}

void sound_clear_state() {
    sound_channels_on = 0;
    for (unsigned channel = 0; channel < SOUND_CHANNELS; ++channel) {
        sound_length[channel] = 0;
        sound_counted_at[channel] = 0;
    }
}
