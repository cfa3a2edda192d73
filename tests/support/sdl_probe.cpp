// Test support: the preloaded SDL probe's environment and log.
#include "support/sdl_probe.h"

// The build's VELKARN_SDL_PROBE macro names the library to preload; without it, env returns extra
// unchanged.
bool sdl_probe::available() {
#ifdef VELKARN_SDL_PROBE
    return true;
#else
    return false;
#endif
}

std::vector<std::string> sdl_probe::env(std::vector<std::string> extra) const {
#ifdef VELKARN_SDL_PROBE
    extra.push_back(std::string("LD_PRELOAD=") + VELKARN_SDL_PROBE);
    extra.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    // Unlike the macro, this variable names the log; the probe appends, so runs sharing one object
    // accumulate in seen().
    extra.push_back("VELKARN_SDL_PROBE=" + folder.path("sdl.log"));
#endif
    return extra;
}

std::string sdl_probe::seen() const {
    std::vector<uint8_t> bytes = folder.get("sdl.log");
    return std::string(bytes.begin(), bytes.end());
}
