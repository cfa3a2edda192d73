// The scanline loop, the pause wait and the quit request.  The program that
// owns the screen supplies what happens once per frame and after every line.
#pragma once
#include <csignal>
#include <cstdint>

extern uint32_t running;
extern uint32_t quit;

struct host_hooks {
    void (*present)();      // once per frame, at the end of line 0
    void (*poll)();         // after every line, and in the pause wait
    void (*idle)();         // the pause wait's 20 ms delay
};
extern host_hooks frame_hooks;

// Set from signal handlers and window events; the loop then leaves cleanly.
extern volatile std::sig_atomic_t host_quit_requested;
void host_request_quit();

void frame_loop();
void pause_wait();
