// The screen, through SDL 1.2: a 320x240 software surface of 16-bit pixels
// (the framebuffer console on the handheld, a window on a desktop) with the
// console's 160x144 picture copied unscaled into its middle.  Presenting a
// frame is also the emulator's only clock: it sleeps, holding the surface
// lock, until the frame's deadline, one console frame (16.74 ms) after the
// previous frame's, and never less than 16 ms after the previous frame
// (frame_pace.h).  Once
// per frame SDL's own events are taken too: the keyboard drives the same
// buttons and keys as the event device, closing the window asks to quit.
// The status line is drawn into the border below the picture.  Once SDL is
// started, every way out of the process shuts it down again.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "input/event_device.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "video/display.h"
#include "video/palette.h"
#include "video/render.h"
#include "video/status_line.h"

int frame_pacing = 1;
frame_pace display_pace;

namespace {

SDL_Surface* screen_surface;

// The SDL keys that stand for the event device's keys.
uint16_t keycode_of(SDLKey key) {
    switch (key) {
    case SDLK_RETURN: return KEYCODE_ENTER;
    case SDLK_BACKSPACE: return KEYCODE_BACKSPACE;
    case SDLK_z: return KEYCODE_Z;
    case SDLK_x: return KEYCODE_X;
    case SDLK_c: return KEYCODE_C;
    case SDLK_UP: return KEYCODE_UP;
    case SDLK_DOWN: return KEYCODE_DOWN;
    case SDLK_LEFT: return KEYCODE_LEFT;
    case SDLK_RIGHT: return KEYCODE_RIGHT;
    case SDLK_ESCAPE: return KEYCODE_ESC;
    case SDLK_p: return KEYCODE_P;
    case SDLK_TAB: return KEYCODE_TAB;
    case SDLK_r: return KEYCODE_R;
    case SDLK_F2: return KEYCODE_F2;
    case SDLK_F4: return KEYCODE_F4;
    default: return 0;
    }
}

uint64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// Sleeps until the monotonic clock reaches when, in one sleep to an absolute
// time: a handheld runs on a battery, so the core is not kept spinning, and
// a wake-up that comes late is made up at the next frame's deadline.  A
// signal (the event device's) only interrupts the sleep, which goes on.
void sleep_until(uint64_t when) {
    timespec until = {static_cast<time_t>(when / 1000000000u), static_cast<long>(when % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Waits until the frame may be shown (at once with pacing off), then notes
// the time it is shown.
void wait_and_note(uint64_t show_at) {
    if (!frame_pacing) return;
    sleep_until(show_at);
    frame_pace_shown(display_pace, monotonic_ns());
}

int present_at(const uint16_t* frame, uint64_t show_at) {
    SDL_LockSurface(screen_surface);
    uint16_t pitch = screen_surface->pitch;
    auto* pixels = static_cast<uint8_t*>(screen_surface->pixels);
    wait_and_note(show_at);
    display_copy_frame(pixels, pitch, frame);
    SDL_UnlockSurface(screen_surface);
    int result = SDL_Flip(screen_surface);
    display_take_events();
    return result;
}

// The screen cannot be had (no framebuffer device, no permission to open
// it, no display, a driver SDL lacks): SDL's own reason and what was
// tried, the video driver and, for the framebuffer console, the device
// (SDL_FBDEV, or SDL's /dev/fb0), so that a handheld's set-up can be put
// right.  The exit handler gives the console back.
[[noreturn]] void screen_refused() {
    char name[32];
    const char* driver = SDL_VideoDriverName(name, sizeof name) ? name : std::getenv("SDL_VIDEODRIVER");
    std::string tried = driver && *driver ? std::string("SDL video driver ") + driver : "SDL's default video driver";
    if (tried.ends_with(" fbcon")) {
        const char* device = std::getenv("SDL_FBDEV");
        if (!device || !*device) device = "/dev/fb0";
        tried += std::string(", framebuffer ") + device;
        // SDL says only that it found no device: the system's reason for
        // the one it opens (read and write, as SDL opens it) tells more.
        int fd = open(device, O_RDWR | O_CLOEXEC);
        if (fd < 0) tried += std::string(": ") + std::strerror(errno);
        else close(fd);
    }
    std::fprintf(stderr, "velkarn: cannot open the screen (%s): %s\n", tried.c_str(), SDL_GetError());
    std::exit(1);
}

}  // namespace

// On the framebuffer console SDL puts the terminal into graphics mode and
// the keyboard into raw mode; only SDL_Quit gives them back.  So it is made
// the process's exit handler the moment SDL starts: returning from main and
// every exit() after this point (a screen mode that cannot be set, any later
// error) leave the console as they found it.
//
// Only the video system is started: SDL's timer system, whose thread would
// wake every millisecond for timers this program never sets, is not needed
// (the pacing reads the monotonic clock itself, and SDL_GetTicks and
// SDL_Delay work without it).
//
// The channel positions come from the surface SDL returned: under X11 on a
// 24-bit display the video information describes the display, while the
// 16-bit surface we draw into is 5-6-5.
void video_open() {
    bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    std::atexit(SDL_Quit);
    if (started) screen_surface = SDL_SetVideoMode(SCREEN_MODE_WIDTH, SCREEN_MODE_HEIGHT, 16, SDL_SWSURFACE);
    if (!screen_surface) screen_refused();
    const SDL_PixelFormat* format = screen_surface->format;
    screen_pixel_format = {format->Rloss, format->Gloss, format->Bloss,
                           format->Rshift, format->Gshift, format->Bshift};
    palette_compute_shades();
    input_open();
    frame_pace_start(display_pace, monotonic_ns());
}

void display_take_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            input_request(REQUEST_QUIT);
        } else if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            if (uint16_t code = keycode_of(event.key.keysym.sym))
                joypad_apply_key(code, event.type == SDL_KEYDOWN ? 1 : 0);
        }
    }
}

void display_copy_frame(uint8_t* pixels, uint16_t pitch, const uint16_t* frame) {
    uint16_t* row = reinterpret_cast<uint16_t*>(pixels + DISPLAY_TOP * pitch) + DISPLAY_LEFT;
    for (int y = 0; y < SCREEN_HEIGHT; ++y, row += pitch / 2, frame += SCREEN_WIDTH)
        std::memcpy(row, frame, SCREEN_WIDTH * sizeof *frame);
}

bool display_frame_due(uint32_t period_ms) {
    return !frame_pacing || monotonic_ns() - display_pace.shown >= period_ms * 1000000ull;
}

int present_frame(const uint16_t* frame) {
    return present_at(frame, frame_pace_show_time(display_pace, FRAME_FLOOR_NS));
}

int present_frame_after(const uint16_t* frame, uint32_t period_ms) {
    return present_at(frame, display_pace.shown + period_ms * 1000000ull);
}

void display_show_status(const char* text) {
    SDL_LockSurface(screen_surface);
    status_line_draw(static_cast<uint8_t*>(screen_surface->pixels), screen_surface->pitch, text);
    SDL_UnlockSurface(screen_surface);
    SDL_Flip(screen_surface);
}
