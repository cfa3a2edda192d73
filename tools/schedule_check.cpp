// velkarn-schedule-check: runs a cartridge as velkarn-headless would, with
// every shortcut of the emulation on and again on the plain schedule, and
// compares the whole machine at the end of every line (schedule_compare.h).
// A test program, never a player's: the plain schedule is no option of
// velkarn or velkarn-headless.
//
//   velkarn-schedule-check [velkarn-headless options] IMAGE
//
// Of velkarn-headless's options it takes those that say how long a run
// lasts and what it is given: --frames, --press, --monochrome, --until
// (the serial text after which the run ends) and --until-breakpoint or
// --expect-registers (LD B,B ends it); a run that ends on what it waits
// for goes on for the frames velkarn-headless takes to settle a picture.
// The rest are accepted and do nothing here.  Prints where the runs first differ and
// the pieces of state that differ there, and exits 1; or the frames and
// lines found alike, and exits 0; 2 for an image or options refused.
#include <cstdio>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "host/frame_loop.h"
#include "host/runner/headless_breakpoint.h"
#include "host/runner/headless_options.h"
#include "host/runner/headless_serial.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "schedule_compare.h"
#include "video/palette.h"

namespace {

// As velkarn-headless: a picture is taken two frames after the stop.
constexpr unsigned SETTLE_FRAMES = 2;

unsigned long frames_done;
unsigned long stop_at;  // the run's last frame, once what it waits for is met

void apply_presses() {
    uint8_t pressed = 0;
    for (const auto& entry : settings.presses)
        if (frames_done >= entry.frame && frames_done < entry.frame + PRESS_FRAMES) pressed |= entry.buttons;
    joypad_set_state(static_cast<uint8_t>(0xFF & ~pressed));
}

// The cartridge clock follows emulated time, from 0, as in
// velkarn-headless: the same in both runs; the console is the monochrome
// one when asked for.
void prepare() {
    rtc_time_source = rtc_emulated_time;
    rtc_emulated_epoch = 0;
    if (settings.monochrome) rom_run_on_monochrome();
}

void start() {
    frames_done = 0;
    stop_at = settings.frame_limit;
    serial_until_found = false;
    breakpoint_hit = false;
    serial_watch_install();
    breakpoint_install();
    apply_presses();
}

// One scanline as velkarn-headless runs it: the frame presented and the
// presses of the next, the joypad's frame end, the serial bytes taken.
bool line() {
    if (frame_loop_line()) {
        ++frames_done;
        apply_presses();
        joypad_frame_end();
    }
    serial_watch_take();
    bool waits = settings.until || settings.until_breakpoint;
    bool met = (!settings.until || serial_until_found) && (!settings.until_breakpoint || breakpoint_hit);
    if (waits && met && stop_at == settings.frame_limit) stop_at = frames_done + SETTLE_FRAMES;
    return frames_done < stop_at;
}

}  // namespace

int main(int argc, char** argv) {
    parse_outcome parsed = headless_parse(argc, argv);
    if (parsed != PARSE_RUN) return parsed == PARSE_HELP ? 0 : 2;
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    trace_file_path = nullptr;
    std::string reason;
    if (!rom_load_file(settings.rom, reason)) {
        std::fprintf(stderr, "velkarn-schedule-check: cannot read '%s': %s\n", settings.rom, reason.c_str());
        return 2;
    }
    std::vector<uint8_t> image(rom_image, rom_image + rom_size);
    std::vector<uint64_t> digests;
    schedule_outcome outcome = schedule_compare({image.data(), image.size(), prepare, start, line, &frames_done}, digests);
    if (!outcome.alike) {
        std::printf("%s: the schedules differ at %s\n", settings.rom, outcome.difference.c_str());
        return 1;
    }
    std::printf("%s: %llu frames (%llu lines) alike on both schedules\n", settings.rom,
                static_cast<unsigned long long>(outcome.frames), static_cast<unsigned long long>(outcome.lines));
    return 0;
}
