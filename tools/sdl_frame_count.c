/* sdl_frame_count: a library that tools/bench.sh preloads into velkarn to
 * count the frames it presents.  Every SDL_Flip is timed on the monotonic
 * clock and handed on to SDL; when the program ends, the number of flips in
 * the 10 s after the first one is written to the file VELKARN_FRAME_COUNT
 * names, as "597 frames in 10 s" (the console shows 597.3), or with the
 * seconds it ran when that was less. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const uint64_t window_ns = 10000000000ull;
static uint64_t first_ns;
static unsigned long frames_after_first;
static int seen_any;

static uint64_t now_ns(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000ull + (uint64_t)now.tv_nsec;
}

int SDL_Flip(void* surface) {
    int (*sdl_flip)(void*);
    void* address = dlsym(RTLD_NEXT, "SDL_Flip");
    memcpy(&sdl_flip, &address, sizeof sdl_flip);
    uint64_t now = now_ns();
    if (!seen_any) {
        seen_any = 1;
        first_ns = now;
    } else if (now - first_ns <= window_ns) {
        ++frames_after_first;
    }
    return sdl_flip(surface);
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("VELKARN_FRAME_COUNT");
    if (!path || !seen_any) return;  /* not the program that shows the frames */
    FILE* out = fopen(path, "w");
    if (!out) return;
    uint64_t ran = seen_any ? now_ns() - first_ns : 0;
    if (ran >= window_ns) fprintf(out, "%lu frames in 10 s\n", frames_after_first);
    else fprintf(out, "%lu frames in %.2f s\n", frames_after_first, (double)ran / 1e9);
    fclose(out);
}
