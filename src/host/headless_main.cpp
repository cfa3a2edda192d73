// velkarn-headless: the same core with no screen, no pacing and no event
// device, for tests, benchmarks and homebrew authors' CI.  It only observes
// the machine: serial bytes are seen by wrapping the page 0xF write handler,
// frames are counted where the program would present them, and scripted
// button presses set joypad_state as the event device would.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "host/frame_loop.h"
#include "host/headless_png.h"
#include "host/save_state.h"
#include "host/machine.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/rom.h"
#include "memory/save_file.h"
#include "memory/stores.h"
#include "video/palette.h"

static const char help_text[] =
    "Usage: velkarn-headless [options] ROM\n"
    "Runs a cartridge with no screen, no frame pacing and no event device.\n"
    "  --frames N             stop after N frames (default 10000)\n"
    "  --serial               copy every byte sent over the serial port to standard output\n"
    "  --until TEXT           stop once the serial output contains TEXT: status 0,\n"
    "                         or 1 if the frames run out first\n"
    "  --screenshot FILE.png  write the last frame as a PNG\n"
    "  --press FRAME:BUTTONS  hold buttons (a, b, select, start, up, down, left, right,\n"
    "                         joined by +) for 5 frames from frame FRAME; repeatable\n"
    "  --save-state FRAME:FILE\n"
    "                         write a save state to FILE after frame FRAME (0: at the start)\n"
    "  --load-state FILE      start from the save state in FILE\n"
    "  --bench                print frames, seconds, frames per second and the speed\n"
    "                         relative to the console's 59.73 frames per second\n"
    "  --help                 this text\n";

constexpr unsigned PRESS_FRAMES = 5;
constexpr double CONSOLE_FPS = 59.73;

struct press_script_entry {
    unsigned long frame;
    uint8_t buttons;
};

static struct {
    unsigned long frame_limit = 10000;
    bool serial = false;
    const char* until = nullptr;
    const char* screenshot = nullptr;
    bool bench = false;
    unsigned long save_state_frame = 0;
    const char* save_state = nullptr;
    const char* load_state = nullptr;
    std::vector<press_script_entry> presses;
} options;

static unsigned long frames_done;
static std::string serial_text;
static bool until_found;
static bool state_not_saved;

static uint8_t button_mask(const std::string& name) {
    static const struct { const char* name; uint8_t mask; } names[] = {
        {"a", JOY_A}, {"b", JOY_B}, {"select", JOY_SELECT}, {"start", JOY_START},
        {"up", JOY_UP}, {"down", JOY_DOWN}, {"left", JOY_LEFT}, {"right", JOY_RIGHT},
    };
    for (const auto& entry : names)
        if (name == entry.name) return entry.mask;
    return 0;
}

static bool parse_unsigned(const char* text, unsigned long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0' && text[0] != '-';
}

static bool parse_press(const char* text) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    press_script_entry entry = {};
    if (!parse_unsigned(std::string(text, colon).c_str(), entry.frame)) return false;
    std::string rest = colon + 1;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t plus = rest.find('+', start);
        if (plus == std::string::npos) plus = rest.size();
        uint8_t mask = button_mask(rest.substr(start, plus - start));
        if (!mask) return false;
        entry.buttons |= mask;
        start = plus + 1;
    }
    options.presses.push_back(entry);
    return true;
}

static bool parse_save_state(const char* text) {
    const char* colon = std::strchr(text, ':');
    if (!colon || !colon[1]) return false;
    options.save_state = colon + 1;
    return parse_unsigned(std::string(text, colon).c_str(), options.save_state_frame);
}

// Returns the ROM path, or null after printing the usage for bad arguments.
static const char* parse_arguments(int argc, char** argv, int& status) {
    const char* rom = nullptr;
    bool bad = false;
    for (int i = 1; i < argc && !bad; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--help") {
            std::fputs(help_text, stdout);
            status = 0;
            return nullptr;
        } else if (arg == "--serial") {
            options.serial = true;
        } else if (arg == "--bench") {
            options.bench = true;
        } else if (arg == "--frames" || arg == "--until" || arg == "--screenshot" || arg == "--press" ||
                   arg == "--save-state" || arg == "--load-state") {
            ++i;
            if (!value) bad = true;
            else if (arg == "--frames") bad = !parse_unsigned(value, options.frame_limit);
            else if (arg == "--until") bad = !*(options.until = value);
            else if (arg == "--screenshot") options.screenshot = value;
            else if (arg == "--save-state") bad = !parse_save_state(value);
            else if (arg == "--load-state") options.load_state = value;
            else bad = !parse_press(value);
        } else if (arg[0] == '-' || rom) {
            bad = true;
        } else {
            rom = argv[i];
        }
    }
    if (bad || !rom) {
        std::fputs(help_text, stderr);
        status = 2;
        return nullptr;
    }
    return rom;
}

// A write to SC with bit 7 set sends the byte held in SB.
static void serial_watch_write(uint16_t address, uint8_t value) {
    write_high_page(address, value);
    if (address != 0xFF02 || !(value & 0x80)) return;
    char byte = static_cast<char>(io_regs[IO_SB]);
    if (options.serial) {
        std::fputc(byte, stdout);
        std::fflush(stdout);
    }
    if (options.until && !until_found) {
        serial_text.push_back(byte);
        if (serial_text.find(options.until) != std::string::npos) {
            until_found = true;
            host_request_quit();
        }
    }
}

static void apply_press_script() {
    uint8_t pressed = 0;
    for (const auto& entry : options.presses)
        if (frames_done >= entry.frame && frames_done < entry.frame + PRESS_FRAMES)
            pressed |= entry.buttons;
    joypad_set_state(static_cast<uint8_t>(0xFF & ~pressed));
}

// The state is taken once the buttons of the next frame are set.
static void save_state_after(unsigned long frame) {
    if (options.save_state && frame == options.save_state_frame && !state_save_file(options.save_state))
        state_not_saved = true;
}

static void hook_present() {
    ++frames_done;
    save_frame_tick(save_clock_ms());
    if (frames_done >= options.frame_limit) host_request_quit();
    apply_press_script();
    save_state_after(frames_done);
}

static void hook_nothing() {}

static double seconds_now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

static void on_quit_signal(int) { host_request_quit(); }

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM end the run cleanly, so battery saves are written.
    std::signal(SIGINT, on_quit_signal);
    std::signal(SIGTERM, on_quit_signal);
    int status = 0;
    const char* rom = parse_arguments(argc, argv, status);
    if (!rom) return status;
    if (options.until) serial_text.reserve(4096);

    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    rom_load(rom);
    machine_reset();
    save_open(rom);
    if (options.load_state && !state_load_file(options.load_state)) return 1;
    page_write_table[0xF] = serial_watch_write;
    apply_press_script();
    save_state_after(0);
    frame_hooks = {hook_present, hook_nothing, hook_nothing};

    double started = seconds_now();
    running = 1;
    quit = 0;
    if (options.frame_limit > 0) frame_loop();
    double seconds = seconds_now() - started;

    if (options.screenshot && !headless_write_png(options.screenshot)) {
        std::fprintf(stderr, "velkarn-headless: cannot write '%s'\n", options.screenshot);
        status = 1;
    }
    if (options.bench) {
        double fps = seconds > 0 ? static_cast<double>(frames_done) / seconds : 0;
        std::printf("frames %lu, seconds %.3f, frames per second %.1f, speed %.2fx\n", frames_done,
                    seconds, fps, fps / CONSOLE_FPS);
    }
    save_flush();
    machine_power_off();
    if (options.until && !until_found) return 1;
    if (state_not_saved) status = 1;
    return status;
}
