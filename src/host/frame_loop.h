// The scanline loop, the pause wait and the requests that steer them.  The
// program that owns the screen supplies what happens once per frame, after
// every line, in the pause wait, and with the requests it acts on itself.
#pragma once
#include <csignal>
#include <cstdint>

extern uint32_t running;
extern uint32_t quit;
// Scanlines the frame loop has run since process start: the clock of a
// recording's button changes, which fall between two lines.
extern uint64_t frame_loop_lines;
// The frame_loop_lines count after whose line input is due to reach the
// machine at a poll (a replay's next button change), or UINT64_MAX: the
// lines the CPU waits through, run one after another between two polls,
// stop there, so that the poll after them hands it over at its very line.
extern uint64_t frame_loop_input_due;

// The requests hook of a program that acts on none itself.
void host_ignore_requests(uint32_t taken);

struct host_hooks {
    void (*present)();      // once per frame, as it is whole (lcd_line_ended)
    void (*poll)();         // after every line (or lines waited through), and in the pause wait
    void (*idle)();         // the pause wait's 20 ms delay
    // The requests taken between two lines, after the loop has acted on
    // quit and pause itself (program_keys.h); called only when there are any.
    void (*requests)(uint32_t taken) = host_ignore_requests;
};
extern host_hooks frame_hooks;

// Set from signal handlers, and by velkarn-headless when its run is done;
// the loop then leaves cleanly.
extern volatile std::sig_atomic_t host_quit_requested;
void host_request_quit();

// One scanline as the frame loop runs it, counted in frame_loop_lines;
// true when the frame is whole with it (lcd_line_ended), where the frame
// loop presents it.
bool frame_loop_line();
void frame_loop();
void pause_wait();
// Until quit: the pause wait, then the frame loop.
void main_loop();
