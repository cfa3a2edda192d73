// The main loop: one console scanline per pass, a frame presented when it
// is whole (lcd_line_ended: the frame boundary, where the joypad lets go of
// the buttons released within their frame), one input poll after every
// line.  After the poll, the lines the CPU goes on waiting through whole
// (halted, or in a jump to itself: scanline_run_waited) run one after
// another with one poll after them all: no instruction runs in them and
// nothing but a poll (or a presentation, which ends them) hands input to
// the machine, so the poll after each would find nothing new, and input
// that came in the meantime reaches the game at their end, a line between
// two polls as any other.  Input due at a line of its own (a replay's
// button change) stops them there (frame_loop_input_due).  Between
// two lines the requests the input layer left (and a quit asked for by a
// signal) are taken: quit turns into running = 0, quit = 1; pause flips
// running, so the frame loop hands over to the pause wait and back.
#include "host/frame_loop.h"

#include "host/machine.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "video/lcd.h"

uint32_t running;
uint32_t quit;
uint64_t frame_loop_lines;
uint64_t frame_loop_input_due = UINT64_MAX;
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

// After a line, or the lines waited through: the frame presented if whole,
// then the poll and the requests.
static void after_lines(bool whole) {
    if (whole) {
        frame_hooks.present();
        joypad_frame_end();
    }
    frame_hooks.poll();
    take_requests();
}

void frame_loop() {
    while (running) {
        after_lines(frame_loop_line());
        if (!running || !lcd_quiet_lines_ahead) continue;
        uint64_t lines = frame_loop_lines;
        bool whole = scanline_run_waited(frame_loop_lines, frame_loop_input_due);
        if (frame_loop_lines != lines) after_lines(whole);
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
