// The rewind ring: the machine as it was every few frames of play, kept so
// that the player can go back in time.  The newest snapshot is held whole
// (the save state's pieces, state_pieces.h, whatever they are); every older
// one as its difference from the snapshot after it (rewind_delta.h), in a
// ring of REWIND_RING_BYTES that drops the oldest first.  The memory is
// taken once, when the ring is opened; taking a snapshot and going back
// allocate nothing.
//
// The picture is most of what changes from one snapshot to the next (a
// scrolling screen differs nearly everywhere), and it is the one piece
// that playing the frames again makes anew: the machine is exact, so the
// snapshot before and the buttons of the frames between give the very
// lines the console drew.  So each snapshot keeps the button changes
// (from the joypad's change log, rewind_between_lines) and the number of
// lines to the next one, and a snapshot whose picture those frames drew
// whole (a frame with all its lines drawn since the snapshot before, or a
// blank one, and no state put back in between) keeps no picture: going back to it plays the frames from the
// snapshot before again, then puts back the snapshot itself, its picture
// the one just drawn.  Any other picture (the LCD off all along, a state
// loaded, the first snapshot) is kept as a difference like the rest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "input/joypad.h"

// The bound of the ring, and the frames of play between two snapshots.
constexpr size_t REWIND_RING_BYTES = size_t{8} << 20;
constexpr unsigned REWIND_SNAPSHOT_FRAMES = 4;

// Takes the ring's memory (at most `bytes`, the differences and their
// index together) for the loaded cartridge, empty; the snapshots begin
// with the next one taken.
void rewind_open(size_t bytes = REWIND_RING_BYTES);
void rewind_close();
bool rewind_is_open();

// As each frame is presented during play: a snapshot every
// REWIND_SNAPSHOT_FRAMES frames (the first at once).
void rewind_frame_presented();
// Between two lines, after the buttons' changes of that moment (the
// player's keys, a replay's) and before a recording takes the joypad's
// change log: the changes noted since the last call, at the line the game
// first sees them.  Clears the log unless a recording takes it too.  Made
// after every line: the log is looked at in place, and taken out of line.
void rewind_take_log();
inline void rewind_between_lines() {
    if (joypad_log_count) rewind_take_log();
}
// A snapshot of the machine as it is now.
void rewind_take_snapshot();

// One step back: the machine is put back to the newest snapshot if it has
// run on since (or been put anywhere else), else to the one before it,
// which then becomes the newest.  False, with the machine untouched, when
// there is nothing older to go to (the oldest moment kept is reached).  A
// step back is a state put back as F4 does (save_state.h): an in-game save
// still waiting is written first, the battery save is not touched by it.
bool rewind_step_back();

// Snapshots that can be gone back to (the newest included: the oldest kept
// is not, when its picture is one to be drawn again from the snapshot
// before it, which the ring has dropped), and the bytes their differences
// take in the ring.
size_t rewind_snapshots();
size_t rewind_bytes_used();
