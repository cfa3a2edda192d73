// PLACEHOLDER: the SDL screen comes with its issue.
#include "video/display.h"

#include <SDL.h>

int frame_pacing = 1;
uint32_t last_frame_ticks;

void video_open() { SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO); }
int present_frame(const uint16_t*) { return 0; }
