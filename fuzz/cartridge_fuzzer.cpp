// The cartridge fuzzer: libFuzzer hands it arbitrary bytes, which become a
// cartridge image (its header included, so the colour flag and the
// cartridge type, and with them every bank controller and both modes, are
// the fuzzer's to choose) followed by a script: the clock of a battery save
// and its steps, button presses, and a save state taken part-way, edited
// and loaded back.  Each input powers the machine off,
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
// Each step runs FUZZ_FRAMES_PER_STEP frames.  An input no longer than the
// trailer is all image and runs with the clock at zero and still, and every
// button released.
//
// The CPU reset creates "./gbz80.txt": run the fuzzer in a scratch directory.
#include <cstddef>
#include <cstdint>

#include "host/machine.h"
#include "host/save_state.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "video/palette.h"

constexpr size_t FUZZ_STEPS = 8;
constexpr size_t FUZZ_STATE_EDITS = 8;
constexpr size_t FUZZ_STATE_BYTES = 1 + 4 * FUZZ_STATE_EDITS;
constexpr size_t FUZZ_TRAILER_BYTES = RTC_TRAILER_SIZE + 2 * FUZZ_STEPS + FUZZ_STATE_BYTES;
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t image_size = size > FUZZ_TRAILER_BYTES ? size - FUZZ_TRAILER_BYTES : size;
    bool scripted = image_size < size;
    const uint8_t* saved_clock = data + image_size;
    const uint8_t* clock_steps = saved_clock + RTC_TRAILER_SIZE;
    const uint8_t* presses = clock_steps + FUZZ_STEPS;
    const uint8_t* state_script = presses + FUZZ_STEPS;

    machine_power_off();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    fuzz_clock_now = 0;
    rtc_time_source = fuzz_clock;
    if (!rom_load_bytes(data, image_size)) return 0;
    machine_reset();
    if (scripted) rtc_trailer_load(saved_clock, RTC_TRAILER_SIZE);
    for (size_t step = 0; step < FUZZ_STEPS; ++step) {
        int64_t seconds = scripted ? clock_steps[step] : 0;
        fuzz_clock_now += seconds * seconds * seconds;
        joypad_set_state(static_cast<uint8_t>(scripted ? ~presses[step] : 0xFF));
        for (unsigned line = 0; line < FUZZ_FRAMES_PER_STEP * LINES_PER_FRAME; ++line)
            scanline_run();
        if (scripted && step == state_script[0] % FUZZ_STEPS) reload_edited_state(state_script + 1);
    }
    machine_power_off();
    return 0;
}
