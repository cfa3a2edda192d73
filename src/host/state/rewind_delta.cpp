// The rewind ring's difference coding (rewind_delta.h).  Taking a snapshot
// runs it over the whole machine every few frames while the game plays, so
// it is built for the common case, long stretches of equal bytes: those are
// passed over a block at a time with memcmp, the differing stretches a
// word (8 bytes) at a time, and a run ends only where a whole word is
// equal, so that runs a few bytes apart share one header.
#include "host/state/rewind_delta.h"

#include <cstring>

namespace {

// Equal stretches are passed over this many bytes at a time before the
// word that differs is looked for.
constexpr size_t EQUAL_BLOCK = 512;
constexpr size_t NEAR_BYTES = 64;
// The longest run, whose length fits the two bytes kept for it.
constexpr size_t RUN_LONGEST = delta_longest_run;

uint64_t load64(const uint8_t* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void store64(uint8_t* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

uint8_t* put_varint(uint8_t* out, size_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

// The first differing byte of a and b from `from` on, looked for a word at
// a time while a whole word is left before `until`: the lowest set bit of
// the words' XOR (little-endian) is that byte.  Else the first byte of
// the part left, as far as it is equal.
size_t word_difference(const uint8_t* a, const uint8_t* b, size_t from, size_t until) {
    for (; until - from >= 8; from += 8)
        if (uint64_t x = load64(a + from) ^ load64(b + from)) return from + static_cast<size_t>(__builtin_ctzll(x)) / 8;
    return from;
}

// The first byte from `from` on at which a and b differ, or n.  Where the
// bytes differ here and there (a picture that moves), the next difference
// is near: a few words are looked at before the equal blocks are passed
// over.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t from, size_t n) {
    size_t near = n - from < NEAR_BYTES ? n : from + NEAR_BYTES;
    from = word_difference(a, b, from, near);
    if (from < n && a[from] != b[from]) return from;
    while (n - from >= EQUAL_BLOCK && std::memcmp(a + from, b + from, EQUAL_BLOCK) == 0) from += EQUAL_BLOCK;
    from = word_difference(a, b, from, n);
    while (from < n && a[from] == b[from]) ++from;
    return from;
}

// From a differing byte at `from`: the end of its run, the byte after the
// last differing one before a whole equal word (or n, or RUN_LONGEST bytes
// on).  The XOR goes to out and a is brought up to b on the way.
size_t take_run(uint8_t* a, const uint8_t* b, size_t from, size_t n, uint8_t*& out) {
    size_t last = n - from < RUN_LONGEST ? n : from + RUN_LONGEST;
    size_t end = from;
    uint64_t last_word = 0;  // the XOR of the last word taken
    for (; last - end >= 8; end += 8) {
        uint64_t x = load64(a + end) ^ load64(b + end);
        if (!x) {
            // The equal bytes at the end of the last word taken (its high
            // bytes, the word being little-endian) are not part of the run.
            size_t trailing = last_word ? static_cast<size_t>(__builtin_clzll(last_word)) / 8 : 0;
            out -= trailing;
            return end - trailing;
        }
        store64(out, x);
        out += 8;
        std::memcpy(a + end, b + end, 8);
        last_word = x;
    }
    // The last few bytes of the span, one at a time, and the equal ones at
    // the end left out.
    for (; end < last; ++end) {
        *out++ = a[end] ^ b[end];
        a[end] = b[end];
    }
    while (end > from && out[-1] == 0) {
        --out;
        --end;
    }
    return end;
}

}  // namespace

void delta_span(delta_writer& writer, uint8_t* older, const uint8_t* newer, size_t n) {
    // Most spans (the small pieces of a state) are wholly equal: one
    // memcmp passes over them for far less than looking for the runs.
    if (std::memcmp(older, newer, n) == 0) {
        writer.skip += n;
        return;
    }
    size_t at = 0;
    while (at < n) {
        size_t start = first_difference(older, newer, at, n);
        writer.skip += start - at;
        if (start == n) return;
        // The length, known only once the run is taken, always takes two
        // bytes (a varint with its top bit set on the first, which the
        // reading accepts as any other).
        uint8_t* length_at = put_varint(writer.out, writer.skip);
        writer.out = length_at + 2;
        at = take_run(older, newer, start, n, writer.out);
        size_t length = at - start;
        length_at[0] = static_cast<uint8_t>(length | 0x80);
        length_at[1] = static_cast<uint8_t>(length >> 7);
        writer.skip = 0;
    }
}

size_t delta_encode(uint8_t* older, const uint8_t* newer, size_t size, uint8_t* out) {
    delta_writer writer = delta_begin(out);
    delta_span(writer, older, newer, size);
    return delta_end(writer, out);
}

void delta_apply(uint8_t* state, size_t size, const uint8_t* delta, size_t delta_size) {
    const uint8_t* end = delta + delta_size;
    size_t at = 0;
    auto varint = [&]() {
        size_t value = 0;
        for (unsigned shift = 0; delta < end && shift < 64; shift += 7) {
            uint8_t byte = *delta++;
            value |= static_cast<size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        return value;
    };
    while (delta < end) {
        size_t skip = varint();
        size_t length = varint();
        if (skip > size - at) return;
        at += skip;
        size_t room = static_cast<size_t>(end - delta);
        if (length > room) length = room;
        if (length > size - at) length = size - at;
        for (size_t i = 0; i < length; ++i) state[at + i] ^= delta[i];
        delta += length;
        at += length;
    }
}
