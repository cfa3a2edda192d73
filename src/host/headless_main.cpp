// velkarn-headless: the same core with no screen, no pacing and no event
// device, for tests, benchmarks and homebrew authors' CI.  It only observes
// the machine: serial bytes through a wrapped page handler, breakpoints
// through the 0x40 entry of the opcode table, frames where the program would
// present them; scripted button presses set joypad_state as the event device
// would.  A run is independent of every other: no file beside the image is
// read or written unless --save asks for the battery save, and the MBC3
// clock follows emulated time.  This file runs the machine, ends the run
// when it has what it waits for, and hands what it saw to the checks and
// the output files.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "host/frame_loop.h"
#include "host/headless_breakpoint.h"
#include "host/headless_expect.h"
#include "host/headless_junit.h"
#include "host/headless_memory.h"
#include "host/headless_options.h"
#include "host/headless_png.h"
#include "host/headless_serial.h"
#include "host/headless_verdict.h"
#include "host/machine.h"
#include "host/save_state.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/save_file.h"
#include "video/palette.h"
#include "video/render.h"

constexpr double CONSOLE_FPS = 59.73;

static unsigned long frames_done;

// The last frame presented, whole: the frame buffer itself holds the top of
// the frame being drawn over the bottom of the one before.
static uint16_t last_frame[SCREEN_WIDTH * SCREEN_HEIGHT];
// The run met what it waits for (a serial text, a breakpoint) when this many
// frames had been presented.
static bool conditions_met;
static unsigned long frames_at_stop;
// Presentations still to come before a run that checks its picture ends.
// A cartridge that draws its picture and then reaches its breakpoint shows
// it only from the frame drawn after: the frame in progress still has its
// top lines from before, so the picture taken is the next one, drawn wholly
// after the stop.
constexpr unsigned PICTURE_SETTLE_PRESENTS = 2;
static unsigned presents_to_stop;

static void apply_press_script() {
    uint8_t pressed = 0;
    for (const auto& entry : settings.presses)
        if (frames_done >= entry.frame && frames_done < entry.frame + PRESS_FRAMES) pressed |= entry.buttons;
    joypad_set_state(static_cast<uint8_t>(0xFF & ~pressed));
}

// The state is taken once the buttons of the next frame are set.
static void save_state_after(unsigned long frame) {
    if (settings.save_state && frame == settings.save_state_frame && !state_save_file(settings.save_state))
        verdict_fail("the save state was not written");
}

static void hook_present() {
    ++frames_done;
    if (settings.expect || settings.screenshot) std::memcpy(last_frame, frame_buffer, sizeof last_frame);
    save_frame_tick(save_clock_ms());
    if (frames_done >= settings.frame_limit || (presents_to_stop && --presents_to_stop == 0)) host_request_quit();
    apply_press_script();
    save_state_after(frames_done);
}

// After every line of a run that waits for something: the run ends once
// every condition it waits for is met, at once, or after the frame that
// shows the picture to check.
static void hook_poll() {
    if (conditions_met) return;
    if ((settings.until && !serial_until_found) || (settings.until_breakpoint && !breakpoint_hit)) return;
    conditions_met = true;
    frames_at_stop = frames_done;
    if (settings.expect || settings.screenshot) presents_to_stop = PICTURE_SETTLE_PRESENTS;
    else host_request_quit();
}

static void hook_nothing() {}

static double seconds_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

static void on_quit_signal(int) { host_request_quit(); }

// The MBC3 clock counts emulated time.  Without a save it starts at 0 and
// nothing else moves it, so runs repeat each other.  A saved clock also
// counts the time since it was saved, as the console's would: emulated time
// is counted on from the host's time at start, or from the saved time when
// that lies ahead (a run that counted emulated time faster than the host's
// clock ran), so that the clock never stands still.
static void choose_clock() {
    rtc_time_source = rtc_emulated_time;
    rtc_emulated_epoch = settings.save || settings.save_file ? rtc_host_time() / RTC_TICKS_PER_SECOND : 0;
}

// The battery save only when asked for.
static void open_save() {
    if (!settings.save && !settings.save_file) return;
    if (settings.save_file) save_open_at(settings.rom, settings.save_file);
    else save_open(settings.rom);
    int64_t saved_at = rtc_synced_at / RTC_TICKS_PER_SECOND;
    if (saved_at > rtc_emulated_epoch) rtc_emulated_epoch = saved_at;
}

static void write_outputs() {
    if (settings.screenshot && !headless_write_png(settings.screenshot, last_frame))
        verdict_fail("cannot write '" + std::string(settings.screenshot) + "'");
    if (settings.memory && !memory_dump_write(settings.memory))
        verdict_fail("cannot write '" + std::string(settings.memory) + "'");
}

static void write_junit(double seconds) {
    if (!settings.junit) return;
    junit_case test;
    std::string rom = settings.rom;
    test.name = rom.substr(rom.rfind('/') + 1);
    test.passed = verdict_failures.empty();
    test.frames = frames_done;
    test.seconds = seconds;
    test.failure = verdict_failures;
    test.serial = serial_log();
    test.serial_truncated = serial_log_truncated();
    if (!junit_write(settings.junit, test)) verdict_fail("cannot write '" + std::string(settings.junit) + "'");
}

static void print_bench(double seconds) {
    double fps = seconds > 0 ? static_cast<double>(frames_done) / seconds : 0;
    // Standard output belongs to the serial bytes when they are asked for.
    std::fprintf(settings.serial ? stderr : stdout, "frames %lu, seconds %.3f, frames per second %.1f, speed %.2fx\n",
                 frames_done, seconds, fps, fps / CONSOLE_FPS);
}

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM end the run cleanly, so a battery save is written.
    std::signal(SIGINT, on_quit_signal);
    std::signal(SIGTERM, on_quit_signal);
    parse_outcome parsed = headless_parse(argc, argv);
    if (parsed != PARSE_RUN) return parsed == PARSE_HELP ? 0 : 2;
    if (!expect_load_reference()) return 2;

    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    choose_clock();
    if (!rom_load_reported(settings.rom, stderr)) return 2;
    machine_reset();
    open_save();
    if (settings.load_state && !state_load_file(settings.load_state)) return 2;
    serial_watch_install();
    breakpoint_install();
    apply_press_script();
    save_state_after(0);
    bool waits = settings.until || settings.until_breakpoint;
    frame_hooks = {hook_present, waits ? hook_poll : hook_nothing, hook_nothing};

    double started = seconds_now();
    running = 1;
    quit = 0;
    if (settings.frame_limit > 0) frame_loop();
    double seconds = seconds_now() - started;

    verdict_check_until(frames_done);
    verdict_check_breakpoint(frames_at_stop, frames_done);
    if (settings.expect) expect_check_picture(last_frame);
    write_outputs();
    write_junit(seconds);
    if (settings.bench) print_bench(seconds);
    save_flush();
    machine_power_off();
    return verdict_failures.empty() ? 0 : 1;
}
