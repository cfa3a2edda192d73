// velkarn: start-up, the main loop and shutdown of the program that owns the
// screen.  With --help it prints the usage and the help text on standard
// output; with a command line of none of its forms (no argument at all
// among them) the usage on standard error, and ends with status 2; otherwise it
// reads the cartridge, opens the screen and the event device, reports the
// cartridge, resets the machine and runs scanlines (with the player's pause,
// fast-forward and rewind, player_sdl.cpp, save states, state_keys_sdl.cpp,
// and a session recorded or replayed, session_sdl.cpp) until it is asked to quit
// (SIGINT, SIGTERM, SIGHUP, Escape or the window being closed), then leaves
// through host_shutdown; SDL is shut down by the exit handler video_open
// set.
#include <SDL.h>

#include <csignal>
#include <cstdio>

#include "cpu/cpu.h"
#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/player/player_sdl.h"
#include "host/player/session.h"
#include "host/player/state_keys.h"
#include "host/state/rewind_ring.h"
#include "memory/rom.h"
#include "memory/save_file.h"
#include "video/display.h"

static const char usage_text[] =
    "Usage: velkarn <filename.gb>\n"
    "       velkarn --record <recording.vkr> <filename.gb>\n"
    "       velkarn --replay <recording.vkr> <filename.gb>\n"
    "       velkarn --help\n";
static const char help_text[] =
    "Plays a Game Boy or Game Boy Color cartridge: a .gb or .gbc image, or one\n"
    "in a .zip or .gz archive, from 0x150 bytes (its header) to 8 MiB (the\n"
    "largest cartridge made), raw or unpacked.  --record keeps the session in a\n"
    "recording as you play, --replay shows one again and says whether it still\n"
    "matches.\n"
    "Keys: arrows, X (A), Z (B), Enter (Start), Backspace (Select); P pause,\n"
    "Tab fast-forward, R (held) rewind, F2 save state, F4 load state, C trace,\n"
    "Escape quit.\n";

static void on_quit_signal(int) { host_request_quit(); }

// A hangup (the terminal or the login that started the program is gone)
// ends it as cleanly as SIGINT and SIGTERM: the framebuffer console it
// leaves behind must come back in text mode.  Started under nohup, whose
// ignored SIGHUP it inherits, it plays on.
static void install_signal_handlers() {
    struct sigaction action = {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction hangup = {};
    sigaction(SIGHUP, nullptr, &hangup);
    if (hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    // A closed pipe on standard output must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

static void host_shutdown() {
    save_flush();
    rom_unload();
    cpu_close_trace();
}

int main(int argc, char** argv) {
    session_args args = session_parse(argc, argv);
    if (args == SESSION_ARGS_HELP) {
        std::fputs(usage_text, stdout);
        std::fputs(help_text, stdout);
        return 0;
    }
    if (args == SESSION_ARGS_BAD) {
        std::fputs(usage_text, stderr);
        return 2;
    }
    install_signal_handlers();
    // The image is read before the screen opens, so that a file that cannot
    // run is refused on the text console, not behind a graphics mode; a
    // recording to replay likewise.
    rom_load_or_exit(session.image);
    if (!session_prepare()) return 2;
    video_open();
    rom_report(stdout);
    machine_reset();
    if (session.kind != SESSION_REPLAY) save_open(session.image);
    SDL_WM_SetCaption("velkarn", nullptr);
    player_install_hooks();
    if (session.kind != SESSION_REPLAY) {
        state_keys_install(session.image);
        rewind_open();
    }
    running = 1;
    quit = 0;
    if (!session_start()) return 1;
    main_loop();
    int status = session_finish();
    host_shutdown();
    return status;
}
