// The schedule fuzzer: libFuzzer's bytes, read as the cartridge fuzzer
// reads them (fuzz_input.h), become a cartridge image, a saved cartridge
// clock and its steps, and the buttons held at each step; the machine runs
// them with every shortcut of the emulation on and again on the plain
// schedule, and the two are compared at the end of every line
// (tools/schedule_compare.h).  A difference is a finding: the input, the
// line and the pieces of state that differ are printed and the process
// aborts.  The save state and recording parts of the trailer are left to
// the cartridge fuzzer.
//
// The CPU reset creates "./gbz80.txt": run the fuzzer in a scratch directory.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "host/frame_loop.h"
#include "input/joypad.h"
#include "memory/rtc.h"
#include "schedule_compare.h"
#include "video/palette.h"

constexpr unsigned FRAMES_PER_STEP = 4;

namespace {

fuzz_input input;
size_t step;
unsigned frames_in_step;
unsigned long frames;
int64_t clock_now;  // real time as the clock sees it, in seconds

int64_t fuzz_clock() { return clock_now * RTC_TICKS_PER_SECOND; }

void begin_step() {
    clock_now += fuzz_clock_step(input, step);
    joypad_set_state(fuzz_joypad(input, step));
}

void prepare() {
    clock_now = 0;
    rtc_time_source = fuzz_clock;
}

void start() {
    if (input.scripted) rtc_trailer_load(input.saved_clock, RTC_TRAILER_SIZE);
    step = 0;
    frames_in_step = 0;
    frames = 0;
    begin_step();
}

// Each step lasts FRAMES_PER_STEP frames, the next step's clock and
// buttons taken as its first begins.
bool line() {
    if (frame_loop_line()) {
        ++frames;
        joypad_frame_end();
        if (++frames_in_step == FRAMES_PER_STEP) {
            frames_in_step = 0;
            if (++step == FUZZ_STEPS) return false;
            begin_step();
        }
    }
    return true;
}

std::vector<uint64_t> digests;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = fuzz_input_split(data, size);
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    schedule_outcome outcome = schedule_compare({input.image, input.image_size, prepare, start, line, &frames}, digests);
    if (!outcome.alike) {
        std::fprintf(stderr, "the schedules differ at %s\n", outcome.difference.c_str());
        std::abort();
    }
    return 0;
}
