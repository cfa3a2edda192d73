// Playing a recording back (recording_format.h): the machine starts as the
// recording did, the recorded buttons reach it at the same frame and line,
// and the CRC of the machine is compared at every checkpoint and at the
// end, so that a replay that takes another course (a velkarn whose timing
// differs) names the first second in which it did.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads and checks the recording at path for the loaded cartridge (loaded,
// not yet reset).  False after "<program_name>: cannot replay '<path>': <reason>".
bool replay_open_file(const char* path);
// The same from bytes (tests, the fuzzer): null once taken, or the reason.
const char* replay_open_bytes(const uint8_t* data, size_t size);

// The clock's start: before the machine reset the program makes the
// cartridge clock follow emulated time from here.
int64_t replay_clock_epoch();
// Frames the recording lasts.
uint32_t replay_frames();

// After the reset: the battery save and the start state put back, the
// changes of the very start applied, and the keys that reach the machine
// locked, so that nothing but the recording presses a button.
void replay_begin();
// Between two lines: the changes that are due.
void replay_between_lines();
// As each frame is presented, once its emulated time is counted and before
// anything else of that moment: the checkpoint or the end compared.
void replay_frame_presented();
// The recording's last frame has been presented and compared.
bool replay_ended();
// The first frame whose machine state differed from the recording's, or 0.
uint32_t replay_diverged_at();
