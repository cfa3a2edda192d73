// The cartridge fuzzer: libFuzzer hands it arbitrary bytes, which become a
// cartridge image (its header included, so the colour flag and the
// cartridge type, and with them every bank controller and both modes, are
// the fuzzer's to choose) followed by a short button script.  Each input
// powers the machine off, loads the image, resets and runs a bounded number
// of frames, exactly as the headless runner would.  Any read outside a
// buffer, undefined behaviour, leak or hang is a finding.
//
// Input layout: image bytes, then FUZZ_PRESS_BYTES bytes of buttons.  Each
// button byte (bit set = held, the joypad's bit order) is held for
// FUZZ_FRAMES_PER_PRESS frames.  An input no longer than the script is all
// image and runs with every button released.
//
// The CPU reset creates "./gbz80.txt": run the fuzzer in a scratch directory.
#include <cstddef>
#include <cstdint>

#include "host/machine.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "video/palette.h"

constexpr size_t FUZZ_PRESS_BYTES = 8;
constexpr unsigned FUZZ_FRAMES_PER_PRESS = 1;
constexpr unsigned LINES_PER_FRAME = 154;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t image_size = size > FUZZ_PRESS_BYTES ? size - FUZZ_PRESS_BYTES : size;
    const uint8_t* presses = data + image_size;
    size_t press_count = size - image_size;

    machine_power_off();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    if (!rom_load_bytes(data, image_size)) return 0;
    machine_reset();
    for (size_t step = 0; step < FUZZ_PRESS_BYTES; ++step) {
        uint8_t held = step < press_count ? presses[step] : 0;
        joypad_set_state(static_cast<uint8_t>(~held));
        for (unsigned line = 0; line < FUZZ_FRAMES_PER_PRESS * LINES_PER_FRAME; ++line)
            scanline_run();
    }
    machine_power_off();
    return 0;
}
