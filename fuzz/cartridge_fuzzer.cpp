// The cartridge fuzzer: libFuzzer hands it arbitrary bytes, which become a
// cartridge image (its header included, so the colour flag and the
// cartridge type, and with them every bank controller and both modes, are
// the fuzzer's to choose) followed by a script: the clock of a battery save
// and its steps, button presses, and a save state taken part-way, edited
// and loaded back, and a recording made from the script, edited, checked
// and played back.  Each input powers the machine off,
// loads the image, resets and runs a bounded number of frames, exactly as
// the headless runner would.  Any read outside a buffer, undefined
// behaviour, leak or hang is a finding.
//
// Input layout: image bytes, then a trailer of
//   RTC_TRAILER_SIZE bytes  the MBC3 clock as a save file carries it (any
//                           registers, any saved time), loaded after reset
//   FUZZ_STEPS bytes        clock steps: step k moves real time on by the
//                           byte cubed, in seconds (up to about half a year)
//   FUZZ_STEPS bytes        buttons held during step k (bit set = held, the
//                           joypad's bit order)
//   1 byte                  the step (modulo FUZZ_STEPS) after which a save
//                           state is taken
//   FUZZ_STATE_EDITS x 4    edits of that state: a 24-bit little-endian
//                           offset (modulo the bytes before its checksum)
//                           and the byte put there; the state is then sealed
//                           with a correct checksum and loaded, so any piece
//                           can hold any value (an edited header is refused)
//   FUZZ_RECORDING_BYTES    a recording made of the machine after the
//                           steps: 1 byte, bit 0 set for a start from the
//                           machine's state (else power-on), bits 1-3 the
//                           frames it lasts; FUZZ_CHANGES x 6 bytes, its
//                           button changes as they are (any frame, line
//                           and button byte); FUZZ_RECORDING_EDITS x 4,
//                           edits: a 24-bit offset as for the state and a
//                           byte XORed in there (so that a trailer of zeros
//                           makes a good recording).  The recording is
//                           sealed and checked and, when it is taken,
//                           played back from a reset machine to its end.
// Each step runs FUZZ_FRAMES_PER_STEP frames.  An input no longer than the
// trailer is all image and runs with the clock at zero and still, and every
// button released.
//
// The CPU reset creates "./gbz80.txt": run the fuzzer in a scratch directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/state/recording_format.h"
#include "host/state/recording_replay.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "video/palette.h"

constexpr unsigned FUZZ_FRAMES_PER_STEP = 1;
constexpr unsigned LINES_PER_FRAME = 154;

// Real time as the clock sees it, in seconds: moved only by the script.
static int64_t fuzz_clock_now;
static int64_t fuzz_clock() { return fuzz_clock_now * RTC_TICKS_PER_SECOND; }

static uint8_t fuzz_state[STATE_CAPACITY];

// Takes the machine's state, edits it, seals it and loads it back.
static void reload_edited_state(const uint8_t* edits) {
    state_save_bytes(fuzz_state);
    size_t editable = state_size() - STATE_CHECKSUM_SIZE;
    for (size_t k = 0; k < FUZZ_STATE_EDITS; ++k, edits += 4) {
        size_t offset = static_cast<size_t>(edits[0] | edits[1] << 8 | edits[2] << 16) % editable;
        fuzz_state[offset] = edits[3];
    }
    state_seal(fuzz_state);
    state_load_bytes(fuzz_state, state_size());
}

static std::vector<uint8_t> fuzz_recording;

// One scanline as the programs run it, with the replay's work between lines.
static void replay_line(unsigned& frames) {
    if (frame_loop_line()) {
        replay_frame_presented();
        ++frames;
    }
    replay_between_lines();
}

// Makes a recording of the machine as it is, from the script's changes and
// edits, and plays it back if it is taken.
static void replay_scripted_recording(const uint8_t* script) {
    bool from_state = script[0] & 1;
    uint32_t frames = (script[0] >> 1) & 7;
    const uint8_t* changes = script + 1;
    const uint8_t* edits = changes + FUZZ_CHANGES * RECORDING_CHANGE_SIZE;
    size_t battery = recording_battery_size();
    size_t start = from_state ? state_size() : 0;
    size_t change_bytes = FUZZ_CHANGES * RECORDING_CHANGE_SIZE;
    fuzz_recording.assign(RECORDING_HEADER_SIZE + battery + start + change_bytes + RECORDING_TAIL_SIZE, 0);
    uint8_t* file = fuzz_recording.data();
    recording_header_store(file, rtc_emulated_epoch, static_cast<uint32_t>(battery), static_cast<uint32_t>(start),
                           FUZZ_CHANGES, frames);
    recording_battery_store(file + RECORDING_HEADER_SIZE);
    if (from_state) state_save_bytes(file + RECORDING_HEADER_SIZE + battery);
    std::copy(changes, changes + change_bytes, file + RECORDING_HEADER_SIZE + battery + start);
    size_t editable = fuzz_recording.size() - 4;
    for (size_t k = 0; k < FUZZ_RECORDING_EDITS; ++k, edits += 4)
        file[static_cast<size_t>(edits[0] | edits[1] << 8 | edits[2] << 16) % editable] ^= edits[3];
    recording_seal(file, fuzz_recording.size());
    if (replay_open_bytes(file, fuzz_recording.size())) return;
    rtc_time_source = rtc_emulated_time;
    rtc_emulated_epoch = replay_clock_epoch();
    machine_reset();
    replay_begin();
    for (unsigned presented = 0; presented <= replay_frames();) replay_line(presented);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_input in = fuzz_input_split(data, size);
    machine_power_off();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    fuzz_clock_now = 0;
    rtc_time_source = fuzz_clock;
    if (!rom_load_bytes(in.image, in.image_size)) return 0;
    machine_reset();
    if (in.scripted) rtc_trailer_load(in.saved_clock, RTC_TRAILER_SIZE);
    for (size_t step = 0; step < FUZZ_STEPS; ++step) {
        fuzz_clock_now += fuzz_clock_step(in, step);
        joypad_set_state(fuzz_joypad(in, step));
        for (unsigned line = 0; line < FUZZ_FRAMES_PER_STEP * LINES_PER_FRAME; ++line)
            scanline_run();
        if (in.scripted && step == in.state_script[0] % FUZZ_STEPS) reload_edited_state(in.state_script + 1);
    }
    if (in.scripted) replay_scripted_recording(in.recording_script);
    machine_power_off();
    return 0;
}
