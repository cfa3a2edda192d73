// Making a recording (recording_format.h) while the machine runs: the
// program that plays calls in at each presented frame and between lines,
// and the file is written whole and atomically every few seconds and at
// the end, so that a crash keeps all but the last seconds.
#pragma once
#include <cstdint>

// Frames between two writes of the file while recording (about 5 s).
constexpr uint32_t RECORDING_WRITE_FRAMES = 300;

// Starts recording the machine as it is now into path, before its first
// line: after the reset, the battery save and the choice of the clock,
// which must follow emulated time (rtc_emulated_time) from
// rtc_emulated_epoch.  With from_state the machine as it stands is the
// start (a save state was loaded), otherwise the power-on and the battery
// save are.  Works out the file's names once and takes the joypad's
// change log.  True unless the file cannot be written (then reported).
bool recorder_start(const char* path, bool from_state);
bool recorder_active();
// Between two lines, after a save state may have been put back: if one
// was, the recording starts over from it, so that it holds the session
// from that state on.
void recorder_take_state_loads();
// Between two lines: the button changes the joypad noted since the last
// call, at the frame and line the game will first see them.
void recorder_between_lines();
// As each frame is presented, once its emulated time is counted and before
// anything else of that moment.  Keeps a checkpoint every 60 frames and
// writes the file every RECORDING_WRITE_FRAMES.
void recorder_frame_presented();
// Ends the recording: a machine stopped between two frames runs on to the
// end of that frame, with the buttons as they are, so the recording ends
// on a whole frame; then the file is written.  False (after the message
// "<program_name>: cannot write recording '<path>': <reason>") when it cannot be.
bool recorder_finish();
// Frames recorded so far.
uint32_t recorder_frames();
