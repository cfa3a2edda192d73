// The layout of a fuzzer's input, which both targets read, so that they
// share their seeds and what either finds: the cartridge image, then a
// trailer (cartridge_fuzzer.cpp describes each part).  An input no longer
// than the trailer is all image.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/state/recording_format.h"
#include "memory/rtc.h"

constexpr size_t FUZZ_STEPS = 8;
constexpr size_t FUZZ_STATE_EDITS = 8;
constexpr size_t FUZZ_STATE_BYTES = 1 + 4 * FUZZ_STATE_EDITS;
constexpr size_t FUZZ_CHANGES = 8;
constexpr size_t FUZZ_RECORDING_EDITS = 4;
constexpr size_t FUZZ_RECORDING_BYTES = 1 + FUZZ_CHANGES * RECORDING_CHANGE_SIZE + 4 * FUZZ_RECORDING_EDITS;
constexpr size_t FUZZ_TRAILER_BYTES = RTC_TRAILER_SIZE + 2 * FUZZ_STEPS + FUZZ_STATE_BYTES + FUZZ_RECORDING_BYTES;

struct fuzz_input {
    const uint8_t* image;
    size_t image_size;
    bool scripted;  // a trailer follows the image
    const uint8_t* saved_clock;
    const uint8_t* clock_steps;
    const uint8_t* presses;
    const uint8_t* state_script;
    const uint8_t* recording_script;
};

inline fuzz_input fuzz_input_split(const uint8_t* data, size_t size) {
    fuzz_input in;
    in.image = data;
    in.image_size = size > FUZZ_TRAILER_BYTES ? size - FUZZ_TRAILER_BYTES : size;
    in.scripted = in.image_size < size;
    in.saved_clock = data + in.image_size;
    in.clock_steps = in.saved_clock + RTC_TRAILER_SIZE;
    in.presses = in.clock_steps + FUZZ_STEPS;
    in.state_script = in.presses + FUZZ_STEPS;
    in.recording_script = in.state_script + FUZZ_STATE_BYTES;
    return in;
}

// Seconds the clock moves on at step k, and the joypad state (bits clear
// for held) of step k: none without a trailer.
inline int64_t fuzz_clock_step(const fuzz_input& in, size_t step) {
    int64_t seconds = in.scripted ? in.clock_steps[step] : 0;
    return seconds * seconds * seconds;
}
inline uint8_t fuzz_joypad(const fuzz_input& in, size_t step) {
    return static_cast<uint8_t>(in.scripted ? ~in.presses[step] : 0xFF);
}
