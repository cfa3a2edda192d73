// The rewind ring: the machine as it was every few frames of play, kept so
// that the player can go back in time.  The newest snapshot is held whole
// (the save state's pieces, state_pieces.h, whatever they are); every older
// one as its difference from the snapshot after it (rewind_delta.h), in a
// ring of REWIND_RING_BYTES that drops the oldest first.  The memory is
// taken once, when the ring is opened; taking a snapshot and going back
// allocate nothing.
#pragma once
#include <cstddef>
#include <cstdint>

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
// A snapshot of the machine as it is now.
void rewind_take_snapshot();

// One step back: the machine is put back to the newest snapshot if it has
// run on since (or been put anywhere else), else to the one before it,
// which then becomes the newest.  False, with the machine untouched, when
// there is nothing older to go to (the oldest moment kept is reached).  A
// step back is a state put back as F4 does (save_state.h): an in-game save
// still waiting is written first, the battery save is not touched by it.
bool rewind_step_back();

// Snapshots kept (the newest included), and the bytes their differences
// take in the ring.
size_t rewind_snapshots();
size_t rewind_bytes_used();
