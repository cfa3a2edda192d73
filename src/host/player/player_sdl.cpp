// The player's side of the SDL program.  Once per frame the picture is
// presented, or, while fast-forward is held, only one frame in eight (at
// most one per 17 ms, with SDL's events still taken every frame so that the
// release is seen at once); battery saves are ticked per frame and in the
// pause wait, so a save that falls due while paused is written, and the
// event device is read there even if it has not signalled.  While R is
// held the machine goes back a snapshot of the rewind ring every second
// presented frame (rewind_ring.h: a snapshot every four frames of play, so
// the game runs backwards at twice its speed), each shown with its own
// picture, until R is let go or the player asks for something else; play
// goes on from the moment shown, with the buttons whose keys are held then.
// The status line shows the latest message for two seconds, else "PAUSED"
// while paused, else "REWIND" while R is held ("REWIND END" once the oldest
// moment kept is reached), else "FAST ×8" while fast-forward is held, else a
// trouble of the battery save ("SAVE OFF" for the whole run when the save
// is refused, "SAVE ERROR" from a failed write until one succeeds: a player
// on the framebuffer console never sees standard error), else what the
// session is ("REC" while recording, "REPLAY" while replaying) or nothing.
#include "host/player/player_sdl.h"

#include <SDL.h>

#include "host/frame_loop.h"
#include "host/state/rewind_ring.h"
#include "input/event_device.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "memory/save_file.h"
#include "video/display.h"
#include "video/render.h"

namespace {

const char STATUS_NONE[] = "";
const char STATUS_PAUSED[] = "PAUSED";
const char STATUS_FAST[] = "FAST ×8";
const char STATUS_REWIND[] = "REWIND";
const char STATUS_REWIND_END[] = "REWIND END";
const char STATUS_SAVE_OFF[] = "SAVE OFF";
const char STATUS_SAVE_ERROR[] = "SAVE ERROR";

const char* shown = STATUS_NONE;
const char* idle_status = STATUS_NONE;
const char* message;          // the latest message, while it lasts
uint32_t message_since;
unsigned frames_unshown;      // frames emulated since the last one presented
const char* rewind_status;    // while R holds the picture, else null

const char* status_wanted() {
    if (message && SDL_GetTicks() - message_since < STATUS_SHOW_MS) return message;
    message = nullptr;
    if (running == 0) return STATUS_PAUSED;
    if (rewind_status) return rewind_status;
    if (fast_forward_held) return STATUS_FAST;
    if (save_refusal()) return STATUS_SAVE_OFF;
    if (save_failure()) return STATUS_SAVE_ERROR;
    return idle_status;
}

void status_update() {
    const char* wanted = status_wanted();
    if (wanted == shown) return;
    display_show_status(wanted);
    shown = wanted;
}

void present_paced() {
    if (!fast_forward_held) {
        frames_unshown = 0;
        present_frame(frame_buffer);
    } else if (++frames_unshown >= FAST_FORWARD_FRAMES || display_frame_due(FAST_FORWARD_PERIOD_MS)) {
        frames_unshown = 0;
        present_frame_after(frame_buffer, FAST_FORWARD_PERIOD_MS);
    } else {
        display_take_events();
    }
}

// Anything else asked for (pause, a state key, quit) ends the rewind at
// once; the loop takes it between the next two lines.
bool rewind_goes_on() { return rewind_held && input_requests == 0 && !host_quit_requested; }

// While R is held: one step back every REWIND_PRESENTS_PER_STEP frames
// presented at the console's pace.  The keys are still taken: those held
// when R is let go are the buttons play goes on with.
void rewind_while_held() {
    message = nullptr;
    for (unsigned presents = 0; rewind_goes_on(); ++presents) {
        if (presents % REWIND_PRESENTS_PER_STEP == 0) {
            uint8_t held = joypad_keys_held();
            bool stepped = rewind_step_back();
            if (stepped) joypad_follow_keys(held);
            rewind_status = stepped ? STATUS_REWIND : STATUS_REWIND_END;
        }
        status_update();
        present_frame(frame_buffer);
        input_frame_tick();
        while (input_poll()) {
        }
        save_frame_tick(save_clock_ms());
    }
    rewind_status = nullptr;
}

void player_present() {
    input_frame_tick();
    if (rewind_held && rewind_is_open()) rewind_while_held();
    else rewind_frame_presented();
    present_paced();
    save_frame_tick(save_clock_ms());
    status_update();
}

void player_poll() {
    input_poll();
    rewind_between_lines();
}

void player_idle() {
    input_frame_tick();
    display_take_events();
    save_frame_tick(save_clock_ms());
    status_update();
    SDL_Delay(PAUSE_POLL_MS);
}

void player_take_requests(uint32_t taken) {
    if (taken & REQUEST_QUIT) return;
    status_update();
}

}  // namespace

void player_install_hooks() { frame_hooks = {player_present, player_poll, player_idle, player_take_requests}; }

void player_show_message(const char* text) {
    message = text;
    message_since = SDL_GetTicks();
    status_update();
}

const char* player_status_shown() { return shown; }

void player_set_idle_status(const char* text) {
    idle_status = text;
    status_update();
}
