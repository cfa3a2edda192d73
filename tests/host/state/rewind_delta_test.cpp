// The rewind ring's difference coding gives back either state of a pair
// exactly from the other: a table of pairs that lie on the coding's edges
// (nothing or everything differing, a difference in the first or last
// byte, across a word's edge, runs too long for one header, spans that end
// inside a run), then random pairs of random sizes, written whole and in
// random spans.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/state/rewind_delta.h"

namespace {

using bytes = std::vector<uint8_t>;

// Writes the difference of older to newer in spans of the given lengths
// (the rest in one), then checks that the copy of older became newer, that
// the difference put on newer gives older and put on older gives newer.
void expect_round_trip(const bytes& older, const bytes& newer, const std::vector<size_t>& spans = {}) {
    ASSERT_EQ(older.size(), newer.size());
    size_t size = older.size();
    bytes work = older;
    bytes delta(delta_bound(size, spans.size() + 1));
    delta_writer writer = delta_begin(delta.data());
    size_t at = 0;
    for (size_t span : spans) {
        span = std::min(span, size - at);
        delta_span(writer, work.data() + at, newer.data() + at, span);
        at += span;
    }
    delta_span(writer, work.data() + at, newer.data() + at, size - at);
    size_t written = delta_end(writer, delta.data());
    ASSERT_LE(written, delta.size());
    EXPECT_EQ(work, newer) << "the older copy is brought up to the newer";
    delta_apply(work.data(), size, delta.data(), written);
    EXPECT_EQ(work, older) << "the difference on the newer gives the older";
    delta_apply(work.data(), size, delta.data(), written);
    EXPECT_EQ(work, newer) << "and on the older the newer";
}

bytes with_changes(bytes state, const std::vector<size_t>& at) {
    for (size_t i : at) state[i] ^= 0x5A;
    return state;
}

TEST(RewindDelta, EdgeCasesRoundTrip) {
    const bytes zeros(1000, 0), ones(1000, 0xFF);
    bytes counting(70000);
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i * 7);
    struct pair_case {
        const char* name;
        bytes older, newer;
        std::vector<size_t> spans;
    };
    const pair_case cases[] = {
        {"empty", {}, {}, {}},
        {"one byte the same", {7}, {7}, {}},
        {"one byte differing", {7}, {8}, {}},
        {"equal", counting, counting, {}},
        {"every byte differing", zeros, ones, {}},
        {"first byte", zeros, with_changes(zeros, {0}), {}},
        {"last byte", zeros, with_changes(zeros, {999}), {}},
        {"both ends", zeros, with_changes(zeros, {0, 999}), {}},
        {"across a word's edge", zeros, with_changes(zeros, {7, 8}), {}},
        {"a gap of a word and less", zeros, with_changes(zeros, {10, 17, 26, 40, 49}), {}},
        {"a byte that differs by XOR 0x80", {0, 0, 0}, {0, 0x80, 0}, {}},
        {"a run longer than one header holds", bytes(70000, 1), counting, {}},
        {"a skip longer than a varint byte", bytes(70000, 0), with_changes(bytes(70000, 0), {65000, 69999}), {}},
        {"spans that end inside runs", zeros, ones, {1, 7, 8, 9, 100, 3}},
        {"empty spans", zeros, with_changes(zeros, {5, 500}), {0, 0, 5, 0, 1}},
        {"a state not a multiple of a word", bytes(13, 3), bytes(13, 4), {}},
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_round_trip(c.older, c.newer, c.spans);
    }
}

// Equal states leave nothing to write; one differing byte among many takes
// a few bytes, not the state's size.
TEST(RewindDelta, EqualStretchesCostNothing) {
    bytes state(100000, 0x33), work = state;
    bytes delta(delta_bound(state.size(), 1));
    EXPECT_EQ(delta_encode(work.data(), state.data(), state.size(), delta.data()), 0u);
    bytes changed = with_changes(state, {54321});
    EXPECT_LE(delta_encode(work.data(), changed.data(), state.size(), delta.data()), 8u);
}

TEST(RewindDelta, RandomStatesRoundTrip) {
    std::mt19937 random(33);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        size_t size = random() % 5000;
        bytes older(size), newer(size);
        for (uint8_t& b : older) b = static_cast<uint8_t>(random());
        // Mostly equal, with scattered and clustered changes, or wholly
        // random: the coding must hold for any pair.
        unsigned kind = round % 3;
        newer = older;
        if (kind == 2) {
            for (uint8_t& b : newer) b = static_cast<uint8_t>(random());
        } else {
            size_t changes = size ? random() % (kind == 0 ? 20 : size + 1) : 0;
            for (size_t i = 0; i < changes; ++i) newer[random() % size] = static_cast<uint8_t>(random());
        }
        std::vector<size_t> spans;
        if (round % 2)
            for (size_t at = 0; at < size;) {
                size_t span = random() % 300;
                spans.push_back(span);
                at += span;
            }
        expect_round_trip(older, newer, spans);
        if (HasFatalFailure()) return;
    }
}

// A difference cut short (or reaching past the state) changes no byte
// outside the state.
TEST(RewindDelta, ADifferencePastTheStateStopsAtItsEnd) {
    bytes older(64, 0), newer(64, 0xFF), work = older;
    bytes delta(delta_bound(64, 1));
    size_t written = delta_encode(work.data(), newer.data(), 64, delta.data());
    bytes small(32, 0xFF);
    delta_apply(small.data(), small.size(), delta.data(), written);
    EXPECT_EQ(small, bytes(32, 0));
    work = newer;
    delta_apply(work.data(), work.size(), delta.data(), written - 10);
    EXPECT_EQ(bytes(work.begin(), work.begin() + 40), bytes(40, 0));
}

}  // namespace
