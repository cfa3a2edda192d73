// The rewind ring (rewind_ring.h).  One block of memory, taken when the
// ring opens, holds the index of the kept snapshots (where each one's bytes
// lie and what they are) and those bytes, one after the other, in the
// order they were taken, going round.  A snapshot's bytes are its
// difference from the snapshot after it, then the button changes of the
// frames from it to that one.  They are written straight into the block
// where the last ones ended, with room for the most a snapshot of this
// machine can take; the oldest are dropped until there is that room, and
// when the end of the block is near the writing goes round to its start.
//
// The newest snapshot is kept whole, as the save state's pieces lie one
// after the other.  A snapshot compares the machine with it piece by piece
// (a piece held as it is straight from its variable, one turned into bytes
// by its store function through a scratch buffer, one whose write count
// has not moved not at all), writing the difference and bringing the copy
// up to the machine at once; a step back puts the newest difference on
// the copy, which is then the snapshot before, and loads it into the
// machine.
//
// The picture piece of the copy holds the newest snapshot's picture only
// while that picture is kept (picture_kept): a picture drawn whole by the
// frames before it is passed over in the difference, and drawn again when
// it is gone back to.
#include "host/state/rewind_ring.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/frame_loop.h"
#include "host/state/rewind_delta.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "memory/save_file.h"
#include "video/render.h"

namespace {

struct snapshot_place {
    uint32_t offset;         // in the snapshots' area
    uint32_t size;           // its bytes: the difference, then the changes
    uint32_t delta_size;     // the difference's
    uint32_t lines;          // lines played from it to the snapshot after it
    uint16_t changes;        // button changes in those lines
    bool picture_drawn;      // its picture is drawn again from the snapshot before
};

// A button change of the frames after the newest snapshot: the lines run
// since it when the game first sees the new state.
struct button_change {
    uint32_t line;
    uint8_t state;
};
constexpr size_t CHANGE_BYTES = 5;
// Changes kept for one stretch between two snapshots, more than a player
// can make in four frames; a stretch with more keeps its picture.
constexpr size_t CHANGES_MOST = 256;

std::vector<uint8_t> block;      // the index, then the snapshots' bytes
snapshot_place* places;          // the index, a ring of place_capacity
size_t place_capacity;
size_t oldest_place, place_count;
uint8_t* area;                   // the snapshots' bytes
size_t area_size;
size_t head;                     // where the next snapshot's bytes go

std::vector<uint8_t> newest;     // the newest snapshot, whole
std::vector<uint8_t> scratch;    // a piece held through its store function
size_t picture_offset;           // of the picture piece in the pieces
// The write counts of the pieces that have one, the states put back and
// the lines run as the newest snapshot was taken or put back: while the
// counts stand, such a piece is as the snapshot holds it, and while the
// lines and the loads stand, the machine has not moved from it.
std::vector<uint64_t> serials_seen;
uint32_t loads_at_newest;
uint64_t lines_at_newest;
bool has_snapshot;
size_t largest_place;            // the room a snapshot's bytes are given
unsigned frames_since_snapshot;

// The newest snapshot's picture: whether it is drawn again from the
// snapshot before, and whether the copy holds it.
bool newest_picture_drawn;
bool picture_kept;
// The frames since the newest snapshot: the pictures drawn whole at it,
// the button changes, and whether those frames can be played again (not
// when some changes were lost, nor after a put back, as play then goes on
// with the keys held, which no snapshot holds).
uint32_t wholes_at_newest;
button_change changes[CHANGES_MOST];
size_t change_count;
bool frames_replayable;
// Entries of the joypad's log taken already, at a snapshot, while a
// recording keeps them for itself until the next line.
unsigned log_taken;

// The share of the block the index takes: a place for every KiB, more
// than enough for snapshots of a few hundred bytes each (a game whose
// pictures are drawn again and a still screen leave such; then the index,
// not the bytes, bounds how far back it goes: 8,192 snapshots in 8 MiB).
constexpr size_t BYTES_PER_PLACE = 1024;

snapshot_place& place_at(size_t index) { return places[(oldest_place + index) % place_capacity]; }

void drop_oldest() {
    oldest_place = (oldest_place + 1) % place_capacity;
    --place_count;
}

// Room at head for the largest snapshot: the oldest are dropped while
// they lie in its way, and head goes round when the area's end is too near.
void make_room() {
    if (place_count == place_capacity) drop_oldest();
    for (;;) {
        if (place_count == 0) {
            if (area_size - head < largest_place) head = 0;
            return;
        }
        size_t oldest = place_at(0).offset;
        if (oldest >= head) {
            if (oldest - head >= largest_place) return;
            drop_oldest();
        } else if (area_size - head >= largest_place) {
            return;
        } else {
            head = 0;
        }
    }
}

// A piece that cannot have changed since the newest snapshot: nothing has
// been put back since, and its write count stands.
bool unchanged(size_t i) {
    const uint64_t* serial = state_pieces[i].write_serial;
    return serial && *serial == serials_seen[i] && state_loads == loads_at_newest;
}

// The piece's bytes as the machine holds them now.
const uint8_t* piece_now(const state_piece& piece) {
    const uint8_t* now = static_cast<const uint8_t*>(piece.bytes);
    if (!now && piece.in_place) now = piece.in_place();
    if (!now) {
        piece.store(scratch.data());
        now = scratch.data();
    }
    return now;
}

// The machine is the newest snapshot, just taken or put back, whose
// picture is drawn again or kept; the frames from here on are counted for
// it.
void newest_begins(bool picture_drawn, bool replayable) {
    for (size_t i = 0; i < state_piece_count; ++i)
        if (const uint64_t* serial = state_pieces[i].write_serial) serials_seen[i] = *serial;
    loads_at_newest = state_loads;
    lines_at_newest = frame_loop_lines;
    newest_picture_drawn = picture_drawn;
    change_count = 0;
    frames_replayable = replayable;
    picture_lines_drawn = 0;
    wholes_at_newest = picture_wholes;
}

// Whether the frames since the newest snapshot drew the picture whole, so
// that playing them again from it draws the picture of now.
bool frames_drew_picture() {
    return picture_wholes != wholes_at_newest && state_loads == loads_at_newest && frames_replayable &&
           frame_loop_lines - lines_at_newest <= UINT32_MAX;
}

// The log's entries not taken yet; the log is emptied unless a recording
// takes it too (after the next line's, see rewind_between_lines).
void take_changes() {
    if (joypad_log_count == JOYPAD_LOG_CAPACITY) frames_replayable = false;  // a full log lost some
    auto line = static_cast<uint32_t>(frame_loop_lines - lines_at_newest);
    for (unsigned i = log_taken; i < joypad_log_count; ++i) {
        if (change_count == CHANGES_MOST) {
            frames_replayable = false;
            break;
        }
        changes[change_count++] = {line, joypad_log[i]};
    }
    bool recording = joypad_logging & JOYPAD_LOG_RECORDING;
    log_taken = recording ? joypad_log_count : 0;
    if (!recording) joypad_log_count = 0;
}

uint8_t* put_changes(uint8_t* out) {
    for (size_t i = 0; i < change_count; ++i) {
        state_put_le32(out, changes[i].line);
        out[4] = changes[i].state;
        out += CHANGE_BYTES;
    }
    return out;
}

// The lines from the snapshot of place `from` (the machine now) to the
// one after it played again with its button changes, as the frame loop
// played them: the buttons of a line's end set before the next line runs.
// Nothing but the machine sees them: the log, the line count and the
// battery save are as they were.
void play_again(const snapshot_place& from) {
    const uint8_t* change = area + from.offset + from.delta_size;
    const uint8_t* changes_end = change + size_t{from.changes} * CHANGE_BYTES;
    uint8_t logging = joypad_logging;
    unsigned logged = joypad_log_count;
    uint64_t lines = frame_loop_lines;
    joypad_logging = 0;
    for (uint32_t line = 0;; ++line) {
        for (; change < changes_end && state_get_le32(change) == line; change += CHANGE_BYTES)
            joypad_set_state(change[4]);
        if (line == from.lines) break;
        frame_loop_line();
    }
    joypad_logging = logging;
    joypad_log_count = logged;
    frame_loop_lines = lines;
    // The game's writes to its RAM in those frames were made once already:
    // they make no new save.
    save_state_loaded();
}

// The copy holds the snapshot after the one of place `before` (but for its
// picture): that picture is drawn again by putting back the snapshot
// before, the copy's difference undone on the way, and playing the frames
// between; the copy then holds it.
void draw_picture_again(const snapshot_place& before) {
    const uint8_t* delta = area + before.offset;
    delta_apply(newest.data(), newest.size(), delta, before.delta_size);
    state_put_back_pieces(newest.data());
    delta_apply(newest.data(), newest.size(), delta, before.delta_size);
    play_again(before);
    const state_piece& picture = state_pieces[state_picture_piece];
    std::memcpy(newest.data() + picture_offset, piece_now(picture), picture.size);
    picture_kept = true;
}

// The machine put back to the newest snapshot, its picture drawn again
// first where the copy does not hold it.
void put_back_newest() {
    if (!picture_kept) draw_picture_again(place_at(place_count - 1));
    state_put_back_pieces(newest.data());
    frames_since_snapshot = 0;
    newest_begins(newest_picture_drawn, false);
}

}  // namespace

void rewind_open(size_t bytes) {
    size_t pieces = state_pieces_size;
    largest_place = delta_bound(pieces, state_piece_count) + CHANGES_MOST * CHANGE_BYTES;
    place_capacity = std::max<size_t>(bytes / BYTES_PER_PLACE, 1);
    size_t index_bytes = place_capacity * sizeof(snapshot_place);
    block.assign(bytes, 0);
    places = reinterpret_cast<snapshot_place*>(block.data());
    area = block.data() + index_bytes;
    area_size = bytes > index_bytes ? bytes - index_bytes : 0;
    newest.assign(pieces, 0);
    size_t largest_stored = 0;
    picture_offset = 0;
    for (size_t i = 0; i < state_piece_count; ++i) {
        if (!state_pieces[i].bytes) largest_stored = std::max<size_t>(largest_stored, state_pieces[i].size);
        if (i < state_picture_piece) picture_offset += state_pieces[i].size;
    }
    scratch.assign(largest_stored, 0);
    serials_seen.assign(state_piece_count, 0);
    oldest_place = place_count = 0;
    head = 0;
    has_snapshot = false;
    frames_since_snapshot = 0;
    joypad_logging |= JOYPAD_LOG_REWIND;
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
    joypad_logging &= static_cast<uint8_t>(~JOYPAD_LOG_REWIND);
}

bool rewind_is_open() { return !block.empty(); }

void rewind_take_log() {
    if (!has_snapshot) {
        if (!(joypad_logging & JOYPAD_LOG_RECORDING)) joypad_log_count = 0;
        return;
    }
    take_changes();
    // The recording takes the log next, and empties it.
    log_taken = 0;
}

void rewind_take_snapshot() {
    if (!rewind_is_open()) return;
    frames_since_snapshot = 0;
    // A ring too small for even one snapshot's bytes keeps the newest alone.
    if (!has_snapshot || area_size < largest_place) {
        state_store_pieces(newest.data());
        has_snapshot = true;
        picture_kept = true;
        newest_begins(false, true);
        return;
    }
    // The changes made since the last line belong to the frames before.
    if (joypad_log_count) take_changes();
    bool picture_drawn = frames_drew_picture();
    make_room();
    uint8_t* start = area + head;
    delta_writer writer = delta_begin(start);
    uint8_t* copy = newest.data();
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        if (i == state_picture_piece) {
            // The newest snapshot's picture, kept in the copy, goes into
            // its difference unless it is drawn again; the picture of now
            // is kept in the copy unless it will be.
            if (!newest_picture_drawn) {
                delta_span(writer, copy, piece_now(piece), piece.size);
            } else {
                delta_pass(writer, piece.size);
                if (!picture_drawn) std::memcpy(copy, piece_now(piece), piece.size);
            }
            picture_kept = !newest_picture_drawn || !picture_drawn;
        } else if (unchanged(i)) {
            delta_pass(writer, piece.size);
        } else {
            delta_span(writer, copy, piece_now(piece), piece.size);
        }
        copy += piece.size;
    }
    size_t delta_size = delta_end(writer, start);
    uint8_t* end = put_changes(start + delta_size);
    place_at(place_count++) = {static_cast<uint32_t>(head),
                               static_cast<uint32_t>(end - start),
                               static_cast<uint32_t>(delta_size),
                               static_cast<uint32_t>(frame_loop_lines - lines_at_newest),
                               static_cast<uint16_t>(change_count),
                               newest_picture_drawn};
    head += static_cast<size_t>(end - start);
    newest_begins(picture_drawn, true);
}

void rewind_frame_presented() {
    if (!has_snapshot || ++frames_since_snapshot >= REWIND_SNAPSHOT_FRAMES) rewind_take_snapshot();
}

bool rewind_step_back() {
    if (!has_snapshot) return false;
    bool moved = frame_loop_lines != lines_at_newest || state_loads != loads_at_newest;
    if (moved && !picture_kept && place_count == 0) return false;
    if (!moved) {
        // The snapshot before the newest, whose picture is drawn again
        // from the one before it where it is not kept.
        if (place_count == 0) return false;
        const snapshot_place& last = place_at(place_count - 1);
        if (last.picture_drawn && place_count < 2) return false;
        delta_apply(newest.data(), newest.size(), area + last.offset, last.delta_size);
        head = last.offset;
        --place_count;
        newest_picture_drawn = last.picture_drawn;
        picture_kept = !last.picture_drawn;
    }
    put_back_newest();
    return true;
}

size_t rewind_snapshots() {
    if (!has_snapshot) return 0;
    bool oldest_lost = place_count > 0 && place_at(0).picture_drawn;
    return place_count + 1 - (oldest_lost ? 1 : 0);
}

size_t rewind_bytes_used() {
    size_t used = 0;
    for (size_t i = 0; i < place_count; ++i) used += place_at(i).size;
    return used;
}
