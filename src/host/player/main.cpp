// velkarn: start-up, the main loop and shutdown of the program that owns the
// screen.  With no argument it prints the usage text and ends; otherwise it
// reads the cartridge, opens the screen and the event device, reports the
// cartridge, resets the machine and runs scanlines (with the player's pause,
// fast-forward and rewind, player_sdl.cpp, save states, state_keys_sdl.cpp,
// and a session recorded or replayed, session_sdl.cpp) until it is asked to quit
// (SIGINT, SIGTERM, SIGHUP, Escape or the window being closed), then leaves
// through host_shutdown; SDL is shut down by the exit handler video_open
// set.
#include <SDL.h>
#include <unistd.h>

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

static const char usage_text[] = "Usage: velkarn <filename.gb>\n";
static const char session_usage_text[] =
    "Usage: velkarn <filename.gb>\n"
    "       velkarn --record <recording.vkr> <filename.gb>\n"
    "       velkarn --replay <recording.vkr> <filename.gb>\n";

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
    if (argc < 2) {
        if (write(STDERR_FILENO, usage_text, sizeof usage_text - 1) < 0) return 0;
        return 0;
    }
    if (!session_parse(argc, argv)) {
        std::fputs(session_usage_text, stderr);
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
