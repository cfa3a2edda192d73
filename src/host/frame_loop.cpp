// The main loop: one console scanline per pass, a frame presented when line 0
// ends, one input poll after every line.  A quit request (signal, Escape,
// window close) is turned into running = 0, quit = 1 between two lines.
#include "host/frame_loop.h"

#include "host/machine.h"
#include "video/lcd.h"

uint32_t running;
uint32_t quit;
volatile std::sig_atomic_t host_quit_requested;

static void hook_nothing() {}
host_hooks frame_hooks = {hook_nothing, hook_nothing, hook_nothing};

void host_request_quit() { host_quit_requested = 1; }

static void take_quit_request() {
    if (host_quit_requested) {
        running = 0;
        quit = 1;
    }
}

void frame_loop() {
    while (running) {
        scanline_run();
        // ly_counter changes only at the line's first step, so it is 0 for the
        // whole of line 0: exactly one presentation per frame.
        if (ly_counter == 0)
            frame_hooks.present();
        frame_hooks.poll();
        take_quit_request();
    }
}

void pause_wait() {
    while (running == 0 && quit == 0) {
        frame_hooks.poll();
        take_quit_request();
        if (quit == 0)
            frame_hooks.idle();
    }
}
