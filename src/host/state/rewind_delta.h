// The difference between two machine states of the same size, as the
// rewind ring keeps it: the bytes of one XOR the bytes of the other, with
// the runs of equal bytes (nearly all of a state, from one moment to the
// next a few frames later) left out.  XOR makes it work both ways: put on
// either state, it gives the other.
//
// The coding is a list of runs, each two numbers and some bytes:
//   skip     bytes that are equal, passed over (a varint: 7 bits a byte,
//            low bits first, the top bit set on all but the last byte)
//   length   bytes that follow, differing (a varint)
//   length bytes, the XOR of the two states there
// Whatever follows the last run is equal.
#pragma once
#include <cstddef>
#include <cstdint>

// Writes the difference between two states a span at a time, the spans
// one after the other making up the whole state.
struct delta_writer {
    uint8_t* out;        // where the next run goes
    size_t skip;         // equal bytes passed over since the last run
};

// The most bytes a difference of size bytes written in spans spans can
// take (the room to leave for one).  A run's bytes are never more than the
// bytes it covers, and its header (at most 5 bytes) is paid for by the
// whole equal word before it, but for the first run of each span and a
// run that goes on from one too long for its header.
constexpr size_t delta_longest_run = (1u << 14) - 1;
constexpr size_t delta_bound(size_t size, size_t spans) {
    return size + 5 * (spans + size / delta_longest_run + 1) + 16;
}

inline delta_writer delta_begin(uint8_t* out) { return {out, 0}; }
// The next span: the n bytes of the older state at older against those of
// the newer one; older is brought up to newer on the way.
void delta_span(delta_writer& writer, uint8_t* older, const uint8_t* newer, size_t n);
// The next span, n bytes known to be equal in both states.
inline void delta_pass(delta_writer& writer, size_t n) { writer.skip += n; }
// The bytes written since delta_begin(start).
inline size_t delta_end(const delta_writer& writer, const uint8_t* start) {
    return static_cast<size_t>(writer.out - start);
}

// The whole of two states of size bytes at once: older becomes newer, and
// the difference goes to out (delta_bound(size, 1) bytes of room); its size.
size_t delta_encode(uint8_t* older, const uint8_t* newer, size_t size, uint8_t* out);
// Puts a difference of delta_size bytes on a state: the other state of the
// pair.  A difference that runs past size bytes is cut there.
void delta_apply(uint8_t* state, size_t size, const uint8_t* delta, size_t delta_size);
