// velkarn-headless: the same core with no screen, no pacing and no event
// device, for tests, benchmarks and homebrew authors' CI.  It only observes
// the machine: serial bytes through a wrapped page handler, breakpoints
// through the 0x40 entry of the opcode table, frames where the program would
// present them; scripted button presses set joypad_state as the event device
// would, or a recording plays its own (--replay), and a run can be recorded
// (--record).  A run is independent of every other: no file beside the
// image is read or written unless --save asks for the battery save, none is
// made in the working directory (not even the CPU's empty trace file), and
// the MBC3 clock follows emulated time.  This file runs the machine, ends the run
// when it has what it waits for, and hands what it saw to the checks and
// the output files.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cpu/cpu.h"
#include "host/frame_loop.h"
#include "host/runner/headless_breakpoint.h"
#include "host/runner/headless_expect.h"
#include "host/runner/headless_junit.h"
#include "host/runner/headless_memory.h"
#include "host/runner/headless_options.h"
#include "host/runner/headless_png.h"
#include "host/runner/headless_serial.h"
#include "host/runner/headless_verdict.h"
#include "host/machine.h"
#include "host/state/recording_capture.h"
#include "host/state/recording_replay.h"
#include "host/state/rewind_ring.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/program_name.h"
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
static bool state_frame_reached;
static void save_state_after(unsigned long frame) {
    if (!settings.save_state || frame != settings.save_state_frame) return;
    state_frame_reached = true;
    if (!state_save_file(settings.save_state)) verdict_fail("the save state was not written");
}

// A state asked for after a frame the run never reached is a failure too:
// the script expected a file that is not there.
static void check_state_written() {
    if (settings.save_state && !state_frame_reached)
        verdict_fail("no save state was written: --save-state names frame " +
                     std::to_string(settings.save_state_frame) + ", but the run ended after " +
                     frames_text(frames_done));
}

static void hook_present() {
    ++frames_done;
    if (settings.expect || settings.screenshot) std::memcpy(last_frame, frame_buffer, sizeof last_frame);
    recorder_frame_presented();
    replay_frame_presented();
    if (settings.rewind) rewind_frame_presented();
    save_frame_tick(save_clock_ms());
    if (frames_done >= settings.frame_limit || (presents_to_stop && --presents_to_stop == 0) || replay_diverged_at())
        host_request_quit();
    if (!settings.replay) apply_press_script();
    save_state_after(frames_done);
}

// The CPU met an undefined opcode and executes nothing more: the run fails
// and ends at once, with the opcode and the registers as the CPU left them
// (PC on the opcode).
// Out of line, and so out of the poll made after every line.
[[gnu::noinline]] static void end_on_undefined_opcode() {
    uint8_t opcode = bus_read8(cpu_regs.PC);
    char text[64];
    std::snprintf(text, sizeof text, "undefined opcode 0x%02X at 0x%04X", opcode, cpu_regs.PC);
    verdict_fail(text);
    cpu_print_undefined_line(opcode);
    host_request_quit();
}

// After every line: the bytes sent over the serial port are taken; a dead
// CPU ends the run (false then); the recording's button changes
// are taken, or played back; a run that waits for something ends once every
// condition it waits for is met, at once, or after the frame that shows the
// picture to check.
static bool poll_machine() {
    serial_watch_take();
    if (!cpu_dead) [[likely]]
        return true;
    end_on_undefined_opcode();
    return false;
}

// A run that plays back, records and rewinds nothing and waits for nothing
// has only the machine to look at after each line.
static void hook_poll_machine() { poll_machine(); }

static void hook_poll() {
    if (!poll_machine()) return;
    replay_between_lines();
    if (settings.rewind) rewind_between_lines();
    recorder_between_lines();
    if (conditions_met || !(settings.until || settings.until_breakpoint)) return;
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

// A signal that ends the run (a CI job's timeout, Ctrl-C) ends it as
// failed: the run did not get to say whether the cartridge passes.  The
// run still ends cleanly, so that the battery save, the recording and the
// reports are written, and they say so.
static volatile std::sig_atomic_t stopped_by;

static void on_quit_signal(int number) {
    stopped_by = number;
    host_request_quit();
}

static void check_signal() {
    if (stopped_by)
        verdict_fail("stopped by signal " + std::to_string(stopped_by) + " at frame " + std::to_string(frames_done));
}

// The battery save asked for must be in use and on the disk at the end: a
// save refused at the start, or one whose last write failed, fails the run.
static void flush_save() {
    if (!settings.save && !settings.save_file) return;
    save_flush();
    if (const char* reason = save_refusal()) verdict_fail(std::string("the battery save was not used: ") + reason);
    else if (const char* failure = save_failure())
        verdict_fail(std::string("the battery save was not written: ") + failure);
}

// The MBC3 clock counts emulated time.  Without a save it starts at 0 and
// nothing else moves it, so runs repeat each other.  A saved clock also
// counts the time since it was saved, as the console's would: emulated time
// is counted on from the host's time at start (a saved time ahead of that
// counts as the start).  The save records the host's time at which its
// registers were saved, as any program reading it expects, not the
// emulated time, which runs far ahead of the host's in an unpaced run.
// A replay's clock starts where the recording's did.
static void choose_clock() {
    rtc_time_source = rtc_emulated_time;
    rtc_stamp_source = rtc_host_time;
    rtc_emulated_epoch = settings.save || settings.save_file ? rtc_host_time() / RTC_TICKS_PER_SECOND : 0;
    if (settings.replay) rtc_emulated_epoch = replay_clock_epoch();
}

// The battery save only when asked for.
static void open_save() {
    if (!settings.save && !settings.save_file) return;
    if (settings.save_file) save_open_at(settings.rom, settings.save_file);
    else save_open(settings.rom);
}

// A recording's verdict: its last frame's machine state, and every
// checkpoint on the way, against the recording's.  A run may end before
// the recording does as it was asked to: a shorter --frames, or what it
// waited for seen.
static void check_replay() {
    if (!settings.replay) return;
    bool asked = conditions_met || (settings.frames_given && frames_done >= settings.frame_limit);
    replay_verdict verdict = replay_verdict_now(asked);
    if (verdict.passed) verdict_note(verdict.text);
    else verdict_fail(verdict.text);
}

static void write_outputs() {
    if (settings.screenshot)
        verdict_check_written(settings.screenshot, headless_write_png(settings.screenshot, last_frame));
    if (settings.memory) verdict_check_written(settings.memory, memory_dump_write(settings.memory));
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
    verdict_check_written(settings.junit, junit_write(settings.junit, test));
}

static void print_bench(double seconds) {
    double fps = seconds > 0 ? static_cast<double>(frames_done) / seconds : 0;
    // Standard output belongs to the serial bytes when they are asked for.
    std::fprintf(settings.serial ? stderr : stdout, "frames %lu, seconds %.3f, frames per second %.1f, speed %.2fx\n",
                 frames_done, seconds, fps, fps / CONSOLE_FPS);
    if (!settings.rewind) return;
    size_t kept = rewind_snapshots();
    double back = kept > 1 ? static_cast<double>(kept - 1) * REWIND_SNAPSHOT_FRAMES / CONSOLE_FPS : 0;
    std::fprintf(settings.serial ? stderr : stdout,
                 "rewind: %zu snapshots kept in %zu bytes of the ring, %.1f seconds of play back\n", kept,
                 rewind_bytes_used(), back);
}

int main(int argc, char** argv) {
    program_name = "velkarn-headless";
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM end the run cleanly, so a battery save is written,
    // and as failed (check_signal).
    std::signal(SIGINT, on_quit_signal);
    std::signal(SIGTERM, on_quit_signal);
    parse_outcome parsed = headless_parse(argc, argv);
    if (parsed != PARSE_RUN) return parsed == PARSE_HELP ? 0 : 2;
    if (!expect_load_reference()) return 2;

    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    trace_file_path = nullptr;
    cpu_undefined_line_deferred = 1;
    if (!rom_load_reported(settings.rom, stderr)) return 2;
    if (settings.monochrome) rom_run_on_monochrome();
    if (settings.replay && !replay_open_file(settings.replay)) return 2;
    choose_clock();
    machine_reset();
    open_save();
    if (settings.load_state && !state_load_file(settings.load_state)) return 2;
    serial_watch_install();
    breakpoint_install();
    if (settings.record && !recorder_start(settings.record, settings.load_state != nullptr)) return 1;
    if (settings.replay) {
        replay_begin();
        if (!settings.frames_given) settings.frame_limit = replay_frames();
    } else {
        apply_press_script();
    }
    save_state_after(0);
    recorder_between_lines();
    if (settings.rewind) rewind_open();
    bool watching = settings.replay || settings.record || settings.rewind || settings.until || settings.until_breakpoint;
    frame_hooks = {hook_present, watching ? hook_poll : hook_poll_machine, hook_nothing};

    double started = seconds_now();
    running = 1;
    quit = 0;
    if (settings.frame_limit > 0) frame_loop();
    double seconds = seconds_now() - started;

    check_signal();
    // A run the CPU or a signal ended early did not time out: what it waited
    // for is reported only when it was seen.
    bool ended_early = cpu_dead || stopped_by;
    if (!ended_early) verdict_check_until(frames_done);
    if (!ended_early || breakpoint_hit) verdict_check_breakpoint(frames_at_stop, frames_done);
    check_replay();
    if (settings.expect) expect_check_picture(last_frame);
    check_state_written();
    // The recording is sealed with the machine as the run left it, before
    // the memory file's reads touch the registers that count lazily.
    if (!recorder_finish()) verdict_fail("the recording was not written");
    flush_save();
    write_outputs();
    write_junit(seconds);
    if (settings.bench) print_bench(seconds);
    machine_power_off();
    if (stopped_by) return 128 + stopped_by;
    return verdict_failures.empty() ? 0 : 1;
}
