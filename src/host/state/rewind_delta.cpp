// The rewind ring's difference coding (rewind_delta.h).  Taking a snapshot
// runs it over the whole machine every few frames while the game plays, so
// it is built for the common cases: long stretches of equal bytes, passed
// over a block at a time with memcmp, and a picture that moves, where equal
// and differing bytes alternate every few pixels.  Both are looked at a
// chunk of 16 bytes at a time, which the host compares at once (SSE2) into
// a mask of the equal bytes; a run ends only where a whole word (8 bytes,
// a half of a chunk) is equal, so that runs a few bytes apart share one
// header.
#include "host/state/rewind_delta.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Equal stretches are passed over this many bytes at a time before the
// chunk that differs is looked for.
constexpr size_t EQUAL_BLOCK = 512;
constexpr size_t NEAR_BYTES = 64;
// The longest run, whose length fits the two bytes kept for it.
constexpr size_t RUN_LONGEST = delta_longest_run;
constexpr size_t CHUNK = 16;
constexpr unsigned ALL_EQUAL = 0xFFFF;
constexpr unsigned WORD_EQUAL = 0xFF;

uint8_t* put_varint(uint8_t* out, size_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

#if !defined(__SSE2__)
uint64_t load64(const uint8_t* at) {
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void store64(uint8_t* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

// Bit i set for each byte i of x that is not zero.
unsigned nonzero_bytes(uint64_t x) {
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    x &= 0x0101010101010101u;
    return static_cast<unsigned>((x * 0x0102040810204080u) >> 56);
}
#endif

// Which of the CHUNK bytes at a and b are equal: bit i for byte i.
unsigned equal_mask(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
#else
    uint64_t low = load64(a) ^ load64(b), high = load64(a + 8) ^ load64(b + 8);
    if (!(low | high)) return ALL_EQUAL;
    return ~(nonzero_bytes(low) | nonzero_bytes(high) << 8) & ALL_EQUAL;
#endif
}

// The CHUNK bytes of a XOR b go to out, and a is brought up to b.
void take_chunk(uint8_t* a, const uint8_t* b, uint8_t* out) {
#if defined(__SSE2__)
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_xor_si128(x, y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a), y);
#else
    for (size_t at = 0; at < CHUNK; at += 8) {
        store64(out + at, load64(a + at) ^ load64(b + at));
        std::memcpy(a + at, b + at, 8);
    }
#endif
}

// The first differing byte of a and b from `from` on, looked for a chunk
// at a time while a whole chunk is left before `until`.  Else the first
// byte of the part left, as far as it is equal.
size_t chunk_difference(const uint8_t* a, const uint8_t* b, size_t from, size_t until) {
    for (; until - from >= CHUNK; from += CHUNK)
        if (unsigned equal = equal_mask(a + from, b + from); equal != ALL_EQUAL)
            return from + static_cast<size_t>(__builtin_ctz(~equal));
    return from;
}

// The first byte from `from` on at which a and b differ, or n.  Where the
// bytes differ here and there (a picture that moves), the next difference
// is near: a few chunks are looked at before the equal blocks are passed
// over.
size_t first_difference(const uint8_t* a, const uint8_t* b, size_t from, size_t n) {
    size_t near = n - from < NEAR_BYTES ? n : from + NEAR_BYTES;
    from = chunk_difference(a, b, from, near);
    if (from < n && a[from] != b[from]) return from;
    while (n - from >= EQUAL_BLOCK && std::memcmp(a + from, b + from, EQUAL_BLOCK) == 0) from += EQUAL_BLOCK;
    from = chunk_difference(a, b, from, n);
    while (from < n && a[from] == b[from]) ++from;
    return from;
}

// The equal bytes at the top of the low `bytes` bits of an equal mask.
size_t equal_at_top(unsigned equal, unsigned bytes) {
    unsigned differing = ~equal & ((1u << bytes) - 1);
    return differing ? bytes - 1 - static_cast<size_t>(31 - __builtin_clz(differing)) : bytes;
}

// From a differing byte at `from`: the end of its run, the byte after the
// last differing one before a whole equal word (or n, or RUN_LONGEST bytes
// on).  The XOR goes to out and a is brought up to b on the way.  A chunk
// is written whole even when only its first word is kept (the room left
// for a difference has CHUNK bytes to spare past it).
size_t take_run(uint8_t* a, const uint8_t* b, size_t from, size_t n, uint8_t*& out) {
    size_t last = n - from < RUN_LONGEST ? n : from + RUN_LONGEST;
    size_t end = from;
    unsigned last_equal = ALL_EQUAL;  // the equal mask of the last chunk taken
    for (; last - end >= CHUNK; end += CHUNK) {
        unsigned equal = equal_mask(a + end, b + end);
        if ((equal & WORD_EQUAL) == WORD_EQUAL) {
            // The run ends before this chunk, less the equal bytes at the
            // end of the last one taken.
            size_t trailing = equal_at_top(last_equal, 16);
            out -= trailing;
            return end - trailing;
        }
        take_chunk(a + end, b + end, out);
        if (equal >> 8 == WORD_EQUAL) {
            // Its second word is equal (and so already brought up): the
            // run ends within its first.
            size_t kept = 8 - equal_at_top(equal, 8);
            out += kept;
            return end + kept;
        }
        out += CHUNK;
        last_equal = equal;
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
    if (n == 0 || std::memcmp(older, newer, n) == 0) {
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
