// The rewind ring (rewind_ring.h).  One block of memory, taken when the
// ring opens, holds the index of the kept differences (where each lies and
// how long it is) and the differences themselves, one after the other, in
// the order they were taken, going round.  A new difference is written
// straight into the block where the last one ended, with room for the
// largest a difference of this machine can be; the oldest are dropped
// until there is that room, and when the end of the block is near the
// writing goes round to its start.
//
// The newest snapshot is kept whole, as the save state's pieces lie one
// after the other.  A snapshot compares the machine with it piece by piece
// (a piece held as it is straight from its variable, one turned into bytes
// by its store function through a scratch buffer, one whose write count
// has not moved not at all), writing the difference and bringing the copy
// up to the machine at once; a step back puts the
// newest difference on the copy, which is then the snapshot before, and
// loads it into the machine.
#include "host/state/rewind_ring.h"

#include <algorithm>
#include <vector>

#include "host/frame_loop.h"
#include "host/state/rewind_delta.h"
#include "host/state/save_state.h"

namespace {

struct delta_place {
    uint32_t offset;  // in the differences' area
    uint32_t size;
};

std::vector<uint8_t> block;      // the index, then the differences
delta_place* places;             // the index, a ring of place_capacity
size_t place_capacity;
size_t oldest_place, place_count;
uint8_t* area;                   // the differences
size_t area_size;
size_t head;                     // where the next difference goes

std::vector<uint8_t> newest;     // the newest snapshot, whole
std::vector<uint8_t> scratch;    // a piece held through its store function
// The write counts of the pieces that have one, and the states put back,
// as the newest snapshot was taken: while both stand, such a piece is as
// the snapshot holds it.
std::vector<uint64_t> serials_seen;
uint32_t loads_seen;
bool has_snapshot;
size_t largest_delta;            // the room a difference is given
unsigned frames_since_snapshot;
// When the machine was last put back to the newest snapshot: while both
// stand, it has not moved since.
uint64_t lines_at_put_back = UINT64_MAX;
uint32_t loads_at_put_back;

// The share of the block the index takes: a place for every 4 KiB, more
// than enough for differences of a few KiB each (a still picture leaves
// smaller ones; then the index, not the bytes, bounds how far back it goes).
constexpr size_t BYTES_PER_PLACE = 4096;

delta_place& place_at(size_t index) { return places[(oldest_place + index) % place_capacity]; }

void drop_oldest() {
    oldest_place = (oldest_place + 1) % place_capacity;
    --place_count;
}

// Room at head for the largest difference: the oldest are dropped while
// they lie in its way, and head goes round when the area's end is too near.
void make_room() {
    if (place_count == place_capacity) drop_oldest();
    for (;;) {
        if (place_count == 0) {
            if (area_size - head < largest_delta) head = 0;
            return;
        }
        size_t oldest = place_at(0).offset;
        if (oldest >= head) {
            if (oldest - head >= largest_delta) return;
            drop_oldest();
        } else if (area_size - head >= largest_delta) {
            return;
        } else {
            head = 0;
        }
    }
}

void machine_is_newest() {
    lines_at_put_back = frame_loop_lines;
    loads_at_put_back = state_loads;
}

void note_serials() {
    for (size_t i = 0; i < state_piece_count; ++i)
        if (const uint64_t* serial = state_pieces[i].write_serial) serials_seen[i] = *serial;
    loads_seen = state_loads;
}

// A piece that cannot have changed since the newest snapshot: nothing has
// been put back since, and its write count stands.
bool unchanged(size_t i) {
    const uint64_t* serial = state_pieces[i].write_serial;
    return serial && *serial == serials_seen[i] && state_loads == loads_seen;
}

}  // namespace

void rewind_open(size_t bytes) {
    size_t pieces = state_pieces_size;
    largest_delta = delta_bound(pieces, state_piece_count);
    place_capacity = std::max<size_t>(bytes / BYTES_PER_PLACE, 1);
    size_t index_bytes = place_capacity * sizeof(delta_place);
    block.assign(bytes, 0);
    places = reinterpret_cast<delta_place*>(block.data());
    area = block.data() + index_bytes;
    area_size = bytes > index_bytes ? bytes - index_bytes : 0;
    newest.assign(pieces, 0);
    size_t largest_stored = 0;
    for (size_t i = 0; i < state_piece_count; ++i)
        if (!state_pieces[i].bytes) largest_stored = std::max<size_t>(largest_stored, state_pieces[i].size);
    scratch.assign(largest_stored, 0);
    serials_seen.assign(state_piece_count, 0);
    oldest_place = place_count = 0;
    head = 0;
    has_snapshot = false;
    frames_since_snapshot = 0;
    lines_at_put_back = UINT64_MAX;
}

void rewind_close() {
    block = {};
    newest = {};
    scratch = {};
    serials_seen = {};
    places = nullptr;
    area = nullptr;
    area_size = place_capacity = 0;
    oldest_place = place_count = 0;
    has_snapshot = false;
}

bool rewind_is_open() { return !block.empty(); }

void rewind_take_snapshot() {
    if (!rewind_is_open()) return;
    frames_since_snapshot = 0;
    // A ring too small for even one difference keeps the newest alone.
    if (!has_snapshot || area_size < largest_delta) {
        state_store_pieces(newest.data());
        has_snapshot = true;
        note_serials();
        machine_is_newest();
        return;
    }
    make_room();
    uint8_t* start = area + head;
    delta_writer writer = delta_begin(start);
    uint8_t* copy = newest.data();
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        if (unchanged(i)) {
            delta_pass(writer, piece.size);
            copy += piece.size;
            continue;
        }
        const uint8_t* now = static_cast<const uint8_t*>(piece.bytes);
        if (!now && piece.in_place) now = piece.in_place();
        if (!now) {
            piece.store(scratch.data());
            now = scratch.data();
        }
        delta_span(writer, copy, now, piece.size);
        copy += piece.size;
    }
    size_t size = delta_end(writer, start);
    place_at(place_count++) = {static_cast<uint32_t>(head), static_cast<uint32_t>(size)};
    head += size;
    note_serials();
    machine_is_newest();
}

void rewind_frame_presented() {
    if (!has_snapshot || ++frames_since_snapshot >= REWIND_SNAPSHOT_FRAMES) rewind_take_snapshot();
}

bool rewind_step_back() {
    if (!has_snapshot) return false;
    bool moved = frame_loop_lines != lines_at_put_back || state_loads != loads_at_put_back;
    if (!moved) {
        if (place_count == 0) return false;
        const delta_place& last = place_at(place_count - 1);
        delta_apply(newest.data(), newest.size(), area + last.offset, last.size);
        head = last.offset;
        --place_count;
    }
    state_put_back_pieces(newest.data());
    machine_is_newest();
    frames_since_snapshot = 0;
    return true;
}

size_t rewind_snapshots() { return has_snapshot ? place_count + 1 : 0; }

size_t rewind_bytes_used() {
    size_t used = 0;
    for (size_t i = 0; i < place_count; ++i) used += place_at(i).size;
    return used;
}
