// Recording and replaying in the SDL program.  Around the player's hooks:
// each presented frame first goes to the recording or the replay, before
// the player takes the keyboard's events; at every poll of the frame loop
// (after a line, or after the lines the CPU waits through, which a
// replay's next change stops at its line) the recorded changes are played
// or the new ones taken; after a state is loaded with F4 the recording
// starts over from it.  A replay plays at the console's pace with the buttons
// locked (quit, pause and fast-forward still work), and the program ends
// with its verdict once the recording's last frame has been shown.
#include "host/player/session.h"

#include <cstdio>
#include <string>

#include "host/frame_loop.h"
#include "host/player/player_sdl.h"
#include "host/state/recording_capture.h"
#include "host/state/recording_replay.h"
#include "input/program_keys.h"
#include "memory/rtc.h"

session_options session;

namespace {

host_hooks player_hooks;  // the hooks this session's are wrapped around

session_args bad_args(const std::string& reason) {
    std::fprintf(stderr, "velkarn: %s\n", reason.c_str());
    return SESSION_ARGS_BAD;
}

void session_present() {
    recorder_frame_presented();
    replay_frame_presented();
    player_hooks.present();
    if (session.kind == SESSION_REPLAY && (replay_ended() || replay_diverged_at())) input_request(REQUEST_QUIT);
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

session_args session_parse(int argc, char** argv) {
    if (argc < 2) return SESSION_ARGS_BAD;
    std::string first = argv[1];
    if (first == "--help" || first == "-h") return argc == 2 ? SESSION_ARGS_HELP : bad_args("--help takes nothing more");
    bool record = first == "--record", replay = first == "--replay";
    int image_at = record || replay ? 3 : 1;
    if (!record && !replay && first[0] == '-') return bad_args("unknown option '" + first + "'");
    if (argc <= image_at) return bad_args(first + " wants a recording and an image");
    if (argc > image_at + 1) return bad_args(std::string("one image only: '") + argv[image_at + 1] + "' is one too many");
    session.kind = record ? SESSION_RECORD : replay ? SESSION_REPLAY : SESSION_PLAY;
    if (image_at == 3) session.recording = argv[2];
    session.image = argv[image_at];
    return SESSION_ARGS_RUN;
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
    // Quitting before the end (Escape, the window closed, a signal) leaves
    // the replay unproven.
    replay_verdict verdict = replay_verdict_now(false);
    std::fprintf(stderr, "velkarn: %s\n", verdict.text.c_str());
    return verdict.passed ? 0 : 1;
}
