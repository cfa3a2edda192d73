// What a save state holds: one table of the machine's state pieces,
// subsystem by subsystem (state_pieces.cpp), and the completion of a
// machine put back from them.  A piece that is not a plain value of fixed
// meaning (a host address, a pixel in the screen's format) is turned into
// bytes and back by a pair of functions.
#pragma once
#include <cstddef>
#include <cstdint>

struct state_piece {
    const char* name;
    uint32_t size;                     // bytes in the state
    void* bytes;                       // held as they are, or null: then
    void (*store)(uint8_t* out);       // these write and read the size bytes
    void (*load)(const uint8_t* in);
    // For a piece with a store function: where the bytes it would write
    // already lie in memory just so, or null while they do not (the rewind
    // ring compares them there instead of storing them first).
    const uint8_t* (*in_place)() = nullptr;
    // Where there is one, a count that every change of the piece's bytes
    // moves, but for a state put back (the rewind ring passes over the
    // piece while it stands).
    const uint64_t* write_serial = nullptr;
};

// The pieces' bytes together stay within this (a static buffer holds them).
constexpr size_t STATE_PIECES_CAPACITY = 384u << 10;

extern const state_piece state_pieces[];
extern const size_t state_piece_count;
// The bytes of all pieces together.
extern const size_t state_pieces_size;
// The index of the piece that holds the picture drawn so far.
extern const size_t state_picture_piece;

// Numbers in a state are 32-bit little-endian.
inline void state_put_le32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t state_get_le32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0] | in[1] << 8 | in[2] << 16) | static_cast<uint32_t>(in[3]) << 24;
}

// After every piece has been put back: values that index or shift
// something are wrapped into range, and what derives from the pieces
// (handler tables, direct pages, converted colours) is built again.
void state_pieces_loaded();
