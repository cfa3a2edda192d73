// Playing a recording back (recording_format.h): the machine starts as the
// recording did, the recorded buttons reach it at the same frame and line,
// and the CRC of the machine is compared at every checkpoint and at the
// end, so that a replay that takes another course (a velkarn whose timing
// differs) names the first second in which it did.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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
// The programs end the replay there: nothing after it is the session
// recorded.
uint32_t replay_diverged_at();

// The replay's verdict as the run ends, and the line that says it:
// "replay diverged at frame N" (failed), "replay matches" once the
// recording was played to its end, otherwise how far it was compared
// ("replay matches up to frame N of M; stopped at frame F ...").  A replay
// stopped before its end passes only when it was stopped as asked (a
// shorter --frames, the text or breakpoint a run waits for), never when it
// was cut short (a quit key, a signal).
struct replay_verdict {
    bool passed;
    std::string text;
};
replay_verdict replay_verdict_now(bool stopped_as_asked);
