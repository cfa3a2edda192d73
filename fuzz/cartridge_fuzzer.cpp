// The cartridge fuzzer: libFuzzer hands it arbitrary bytes, which become a
// cartridge image (its header included, so the colour flag and the
// cartridge type, and with them every bank controller and both modes, are
// the fuzzer's to choose) followed by a short script of clock steps and
// button presses.  Each input powers the machine off, loads the image,
// resets and runs a bounded number of frames, exactly as the headless
// runner would.  Any read outside a buffer, undefined behaviour, leak or
// hang is a finding.
//
// Input layout: image bytes, then FUZZ_STEPS clock bytes, then FUZZ_STEPS
// button bytes (the trailer).  Step k moves the real-time clock that MBC3
// cartridges read on by (clock byte k) cubed seconds, up to about half a
// year at once, then holds button byte k (bit set = held, the joypad's bit
// order) for FUZZ_FRAMES_PER_STEP frames.  An input no longer than the
// trailer is all image and runs with the clock still and every button
// released.
//
// The CPU reset creates "./gbz80.txt": run the fuzzer in a scratch directory.
#include <cstddef>
#include <cstdint>

#include "host/machine.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "video/palette.h"

constexpr size_t FUZZ_STEPS = 8;
constexpr size_t FUZZ_TRAILER_BYTES = 2 * FUZZ_STEPS;
constexpr unsigned FUZZ_FRAMES_PER_STEP = 1;
constexpr unsigned LINES_PER_FRAME = 154;

static int64_t fuzz_clock_now;
static int64_t fuzz_clock() { return fuzz_clock_now; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t image_size = size > FUZZ_TRAILER_BYTES ? size - FUZZ_TRAILER_BYTES : size;
    const uint8_t* clock_steps = data + image_size;
    const uint8_t* presses = clock_steps + FUZZ_STEPS;
    bool scripted = image_size < size;

    machine_power_off();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    fuzz_clock_now = 0;
    rtc_time_source = fuzz_clock;
    if (!rom_load_bytes(data, image_size)) return 0;
    machine_reset();
    for (size_t step = 0; step < FUZZ_STEPS; ++step) {
        int64_t seconds = scripted ? clock_steps[step] : 0;
        fuzz_clock_now += seconds * seconds * seconds;
        joypad_set_state(static_cast<uint8_t>(scripted ? ~presses[step] : 0xFF));
        for (unsigned line = 0; line < FUZZ_FRAMES_PER_STEP * LINES_PER_FRAME; ++line)
            scanline_run();
    }
    machine_power_off();
    return 0;
}
