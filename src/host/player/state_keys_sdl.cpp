// F2 and F4 in the SDL program: when the player asks, between two lines, the
// whole machine is written to the state file beside the image (the state it
// replaces kept as GAME.state.bak), or read back from it, and the outcome
// shows on the status line: "STATE SAVED", "STATE LOADED", or "NO STATE"
// when there is no state file yet.  A save that fails
// shows "STATE ERROR" and a state that is refused "BAD STATE"; the reason
// has gone to standard error from the state file's own code, and the game
// goes on untouched.  The buttons after a load are those whose keys are
// held at that moment, not those held when the state was saved: a key let
// go since then would otherwise stay pressed until tapped again.
#include "host/player/state_keys.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/frame_loop.h"
#include "host/player/player_sdl.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "input/program_keys.h"

namespace {

std::string state_path;              // worked out once, at start-up
void (*requests_before)(uint32_t);   // the hook this one is chained after

bool load_keeping_keys() {
    uint8_t held = joypad_keys_held();
    if (!state_load_file(state_path.c_str())) return false;
    joypad_follow_keys(held);
    return true;
}

void load_state() {
    if (access(state_path.c_str(), F_OK) != 0 && errno == ENOENT) player_show_message("NO STATE");
    else player_show_message(load_keeping_keys() ? "STATE LOADED" : "BAD STATE");
}

void save_state() { player_show_message(state_save_file_keeping_old(state_path.c_str()) ? "STATE SAVED" : "STATE ERROR"); }

void take_state_requests(uint32_t taken) {
    requests_before(taken);
    if (taken & REQUEST_QUIT) return;
    if (taken & REQUEST_SAVE_STATE) save_state();
    if (taken & REQUEST_LOAD_STATE) load_state();
}

}  // namespace

void state_keys_install(const char* image_path) {
    state_path = state_path_for(image_path);
    requests_before = frame_hooks.requests;
    frame_hooks.requests = take_state_requests;
}
