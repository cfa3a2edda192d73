// The main loop: one console scanline per pass, a frame presented when it
// is whole (lcd_line_ended: the frame boundary, where the joypad lets go of
// the buttons released within their frame), one input poll after every
// line, or after a line and the lines the CPU then waits through whole
// where the poll sees only the machine.  Between
// two lines the requests the input layer left (and a quit asked for by a
// signal) are taken: quit turns into running = 0, quit = 1; pause flips
// running, so the frame loop hands over to the pause wait and back.
#include "host/frame_loop.h"

#include "host/machine.h"
#include "input/joypad.h"
#include "input/program_keys.h"

uint32_t running;
uint32_t quit;
uint64_t frame_loop_lines;
volatile std::sig_atomic_t host_quit_requested;

static void hook_nothing() {}
void host_ignore_requests(uint32_t) {}
host_hooks frame_hooks = {hook_nothing, hook_nothing, hook_nothing};

void host_request_quit() { host_quit_requested = 1; }

static void take_requests() {
    uint32_t taken = input_take_requests();
    if (host_quit_requested) taken |= REQUEST_QUIT;
    if (!taken) return;
    if (taken & REQUEST_QUIT) {
        running = 0;
        quit = 1;
    } else if (taken & REQUEST_PAUSE) {
        running = !running;
    }
    frame_hooks.requests(taken);
}

// Each line is drawn within its own pass, so the frame is whole once line
// 143 has run, or a console frame after the last one where no line 143
// ended (the LCD off or restarted): exactly one presentation per frame.
bool frame_loop_line() {
    bool whole = scanline_run();
    ++frame_loop_lines;
    return whole;
}

bool frame_loop_line_and_waits() {
    bool whole = frame_loop_line();
    if (!whole && frame_hooks.poll_sees_machine_only) whole = scanline_run_waited(frame_loop_lines);
    return whole;
}

void frame_loop() {
    while (running) {
        if (frame_loop_line_and_waits()) {
            frame_hooks.present();
            joypad_frame_end();
        }
        frame_hooks.poll();
        take_requests();
    }
}

void pause_wait() {
    while (running == 0 && quit == 0) {
        frame_hooks.poll();
        take_requests();
        if (quit == 0 && running == 0)
            frame_hooks.idle();
    }
}

void main_loop() {
    do {
        pause_wait();
        frame_loop();
    } while (quit == 0);
}
