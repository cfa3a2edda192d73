/* sdl_probe: a library the tests preload into the velkarn program to see
 * what it does with SDL.  Each SDL_Init, SDL_SetVideoMode and SDL_Quit is
 * noted as one line ("init", "mode" or "no mode", "quit") in the file that
 * VELKARN_SDL_PROBE names, and then handed on to SDL itself.  Only the
 * program's own calls are noted: SDL_SetVideoMode starts the video system
 * itself when SDL_Init could not.  Each line is written at once, so the file
 * shows what happened even if the process ends without running any exit
 * handler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int inside_sdl;  /* a call made by SDL itself is not the program's */

static void note(const char* line) {
    if (inside_sdl) return;
    const char* path = getenv("VELKARN_SDL_PROBE");
    if (!path) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, line, strlen(line));
    (void)written;
    close(fd);
}

/* SDL's own entry point of that name (ISO C has no cast from a data to a
 * function pointer, so the address is copied). */
static void find_next(const char* name, void* function_pointer, size_t size) {
    void* address = dlsym(RTLD_NEXT, name);
    memcpy(function_pointer, &address, size);
}

int SDL_Init(unsigned flags) {
    int (*sdl_init)(unsigned);
    find_next("SDL_Init", &sdl_init, sizeof sdl_init);
    note("init\n");
    return sdl_init(flags);
}

void* SDL_SetVideoMode(int width, int height, int bits_per_pixel, unsigned flags) {
    void* (*set_video_mode)(int, int, int, unsigned);
    find_next("SDL_SetVideoMode", &set_video_mode, sizeof set_video_mode);
    ++inside_sdl;
    void* surface = set_video_mode(width, height, bits_per_pixel, flags);
    --inside_sdl;
    note(surface ? "mode\n" : "no mode\n");
    return surface;
}

void SDL_Quit(void) {
    void (*sdl_quit)(void);
    find_next("SDL_Quit", &sdl_quit, sizeof sdl_quit);
    note("quit\n");
    sdl_quit();
}
