// The comparison of the two schedules: a cartridge run with every shortcut
// of the emulation on, then again on the plain schedule (plain_schedule.h),
// the whole machine compared at the end of every line: every piece of a
// save state, and the frame buffer's pixels.  A shortcut is right only if
// the two runs are alike at every line.  The runs happen one after the
// other in this process, each from a machine powered off, the image loaded
// and reset; the first keeps a digest of each line's state, the second
// compares its own with it, and on a difference both are run again to that
// line to name the pieces that differ.  Shared by velkarn-schedule-check
// (tools/schedule_check.cpp) and the fuzzer's schedule target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a run does around the machine's lines.  prepare is called before
// each reset (whatever the reset reads: the cartridge clock's time source),
// start after it (the presses of frame 0, a watch of the serial port); line
// runs one scanline with the host's work after it and says whether the run
// goes on, and frames counts the frames presented so far.  The first run
// ends when line says so; the second runs as many lines.  Both must do the
// same for the same machine.
struct schedule_run {
    const uint8_t* image;
    size_t image_size;
    void (*prepare)();
    void (*start)();
    bool (*line)();
    const unsigned long* frames;
};

// The machine's state at the end of a line, as one number: every piece of
// a save state and the line of the frame buffer just drawn (the whole
// frame buffer at the end of line 143).
uint64_t schedule_line_digest();

struct schedule_outcome {
    bool alike;
    uint64_t lines;          // lines run by each schedule (to the difference)
    unsigned long frames;    // frames presented by then
    std::string difference;  // when not alike: where, and the pieces
};

// Runs the cartridge both ways and compares them line by line.  The first
// run's digests are kept in `digests`, which the caller may reuse.
schedule_outcome schedule_compare(const schedule_run& run, std::vector<uint64_t>& digests);
