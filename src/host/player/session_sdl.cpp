// Recording and replaying in the SDL program.  Around the player's hooks:
// each presented frame first goes to the recording or the replay, before
// the player takes the keyboard's events; after every line the recorded changes are played or
// the new ones taken; after a state is loaded with F4 the recording starts
// over from it.  A replay plays at the console's pace with the buttons
// locked (quit, pause and fast-forward still work), and the program ends
// with its verdict once the recording's last frame has been shown.
#include "host/player/session.h"

#include <cstdio>
#include <cstring>

#include "host/frame_loop.h"
#include "host/player/player_sdl.h"
#include "host/state/recording_capture.h"
#include "host/state/recording_replay.h"
#include "input/program_keys.h"
#include "memory/rtc.h"

session_options session;

namespace {

host_hooks player_hooks;  // the hooks this session's are wrapped around

void session_present() {
    recorder_frame_presented();
    replay_frame_presented();
    player_hooks.present();
    if (session.kind == SESSION_REPLAY && replay_ended()) input_request(REQUEST_QUIT);
}

void session_poll() {
    player_hooks.poll();
    replay_between_lines();
    recorder_between_lines();
}

void session_requests(uint32_t taken) {
    player_hooks.requests(taken);
    recorder_take_state_loads();
}

}  // namespace

bool session_parse(int argc, char** argv) {
    const char* first = argv[1];
    bool record = std::strcmp(first, "--record") == 0;
    if (!record && std::strcmp(first, "--replay") != 0) {
        session.image = first;
        return true;
    }
    if (argc < 4) return false;
    session.kind = record ? SESSION_RECORD : SESSION_REPLAY;
    session.recording = argv[2];
    session.image = argv[3];
    return true;
}

bool session_prepare() {
    if (session.kind == SESSION_PLAY) return true;
    if (session.kind == SESSION_REPLAY && !replay_open_file(session.recording)) return false;
    rtc_time_source = rtc_emulated_time;
    rtc_emulated_epoch = session.kind == SESSION_REPLAY ? replay_clock_epoch() : rtc_host_time() / RTC_TICKS_PER_SECOND;
    return true;
}

bool session_start() {
    if (session.kind == SESSION_PLAY) return true;
    player_hooks = frame_hooks;
    frame_hooks = {session_present, session_poll, player_hooks.idle, session_requests};
    if (session.kind == SESSION_REPLAY) {
        replay_begin();
        player_set_idle_status("REPLAY");
        return true;
    }
    player_set_idle_status("REC");
    return recorder_start(session.recording, false);
}

int session_finish() {
    if (session.kind == SESSION_RECORD) return recorder_finish() ? 0 : 1;
    if (session.kind != SESSION_REPLAY) return 0;
    if (uint32_t frame = replay_diverged_at()) {
        std::fprintf(stderr, "velkarn: replay diverged at frame %u\n", frame);
        return 1;
    }
    if (replay_ended()) std::fprintf(stderr, "velkarn: replay matches\n");
    return 0;
}
