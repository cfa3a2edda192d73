// What kind of session the SDL program plays: a game as usual, a game
// recorded (velkarn --record FILE.vkr GAME), or a recording shown in the
// window (velkarn --replay FILE.vkr GAME), and what each does around the
// player's own start-up and main loop.
#pragma once

enum session_kind { SESSION_PLAY, SESSION_RECORD, SESSION_REPLAY };

struct session_options {
    session_kind kind = SESSION_PLAY;
    const char* recording = nullptr;
    const char* image = nullptr;
};
extern session_options session;

// The command line's three forms, "GAME", "--record FILE.vkr GAME" and
// "--replay FILE.vkr GAME", and "--help" (or "-h").
enum session_args { SESSION_ARGS_RUN, SESSION_ARGS_HELP, SESSION_ARGS_BAD };
// Fills session.  A command line of none of the forms (no image, an option
// without its file, an unknown option, an argument more) is bad; what is
// wrong with it, when something was given, has been said on standard error.
session_args session_parse(int argc, char** argv);
// Once the image is loaded, before the screen opens and the machine is
// reset: a replay's file is read and checked (false after its refusal),
// and the cartridge clock is chosen: emulated time while recording or
// replaying, so that the replay sees the same clock.
bool session_prepare();
// With the player's hooks in place: the recording or replay starts, with
// its status line.  False when the recording cannot be written.
bool session_start();
// After the main loop: a recording is finished and written, a replay's
// verdict printed.  The program's exit status.
int session_finish();
