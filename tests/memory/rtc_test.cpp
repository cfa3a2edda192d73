// The MBC3 clock on a time source the test moves by hand: seconds carried
// into minutes, hours and the 9-bit day counter, the day carry, halt, the
// latch, the register widths, the ticks towards the next second (cleared by
// a seconds write, kept through a halt), the save-file trailer, and
// emulated time to the cycle.
#include <gtest/gtest.h>

#include <array>

#include "cpu/cpu.h"
#include "memory/rtc.h"

namespace {

int64_t fake_now;    // seconds
int64_t fake_ticks;  // and ticks of the crystal past them
int64_t fake_time() { return fake_now * RTC_TICKS_PER_SECOND + fake_ticks; }

using registers = std::array<uint8_t, RTC_REGISTERS>;

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        rtc_time_source = fake_time;
        fake_now = 1700000000;
        fake_ticks = 0;
        rtc_start();
    }
    void set(const registers& values) {
        for (unsigned reg = 0; reg < RTC_REGISTERS; ++reg) rtc_write(reg, values[reg]);
    }
    void latch() {
        rtc_latch_write(0x00);
        rtc_latch_write(0x01);
    }
    registers read() {
        registers values;
        for (unsigned reg = 0; reg < RTC_REGISTERS; ++reg) values[reg] = rtc_read(reg);
        return values;
    }
    registers after(int64_t seconds) {
        fake_now += seconds;
        latch();
        return read();
    }
};

struct advance_case {
    const char* name;
    registers start;     // S, M, H, DL, DH
    int64_t seconds;
    registers expected;
};

void PrintTo(const advance_case& c, std::ostream* os) { *os << c.name; }

class ClockAdvance : public Clock, public ::testing::WithParamInterface<advance_case> {};

TEST_P(ClockAdvance, CountsRealTime) {
    set(GetParam().start);
    EXPECT_EQ(after(GetParam().seconds), GetParam().expected);
}

constexpr int64_t DAY = 86400;

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockAdvance,
    ::testing::Values(
        advance_case{"seconds", {0, 0, 0, 0, 0}, 59, {59, 0, 0, 0, 0}},
        advance_case{"minute", {0, 0, 0, 0, 0}, 60, {0, 1, 0, 0, 0}},
        advance_case{"hour_minute_second", {0, 0, 0, 0, 0}, 3661, {1, 1, 1, 0, 0}},
        advance_case{"one_day", {0, 0, 0, 0, 0}, DAY, {0, 0, 0, 1, 0}},
        advance_case{"day_256_sets_day_bit_8", {0, 0, 0, 0, 0}, 256 * DAY + 7322, {2, 2, 2, 0, 0x01}},
        advance_case{"last_second_of_day_511", {58, 59, 23, 0xFF, 0x01}, 1, {59, 59, 23, 0xFF, 0x01}},
        advance_case{"past_day_511_wraps_and_carries", {59, 59, 23, 0xFF, 0x01}, 1, {0, 0, 0, 0, 0x80}},
        advance_case{"many_years_carry", {0, 0, 0, 0, 0}, 1000 * DAY + 5, {5, 0, 0, 232, 0x81}},
        advance_case{"carry_stays_when_counting_on", {0, 0, 0, 3, 0x80}, DAY, {0, 0, 0, 4, 0x80}},
        advance_case{"from_a_set_time", {30, 45, 22, 10, 0}, 2 * 3600, {30, 45, 0, 11, 0}},
        // Values the clock never reaches by itself count on to the end of
        // the register's bits and wrap without carrying.
        advance_case{"seconds_past_59_wrap_without_carry", {62, 5, 0, 0, 0}, 3, {1, 5, 0, 0, 0}},
        advance_case{"hours_past_23_wrap_without_carry", {59, 59, 31, 4, 0}, 1, {0, 0, 0, 4, 0}},
        advance_case{"halted_clock_stands_still", {10, 20, 5, 7, 0x40}, 5000, {10, 20, 5, 7, 0x40}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clock, WritesKeepOnlyTheRegistersBits) {
    set({0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    latch();
    EXPECT_EQ(read(), (registers{0x3F, 0x3F, 0x1F, 0xFF, 0xC1}));
}

// A write sets the counter, not the latched copy the game reads: the value
// shows after the next latch, and until then what was latched before.
TEST_F(Clock, WrittenValueReadsBackOnlyAfterTheNextLatch) {
    set({10, 20, 3, 4, 0x40});
    latch();
    rtc_write(RTC_S, 33);
    rtc_write(RTC_DL, 99);
    EXPECT_EQ(read(), (registers{10, 20, 3, 4, 0x40})) << "before the latch";
    latch();
    EXPECT_EQ(read(), (registers{33, 20, 3, 99, 0x40})) << "after it";
}

TEST_F(Clock, CarryIsClearedOnlyByAWrite) {
    set({59, 59, 23, 0xFF, 0x01});
    EXPECT_EQ(after(1)[RTC_DH], 0x80);
    EXPECT_EQ(after(600 * DAY)[RTC_DH] & 0x80, 0x80) << "a second overflow leaves it set";
    rtc_write(RTC_DH, 0x00);
    EXPECT_EQ(after(DAY)[RTC_DH], 0x00);
}

TEST_F(Clock, HaltSkipsTheTimeItLasts) {
    set({0, 0, 0, 0, 0});
    fake_now += 100;
    rtc_write(RTC_DH, 0x40);  // halted at 100 s
    EXPECT_EQ(after(3000), (registers{40, 1, 0, 0, 0x40}));
    rtc_write(RTC_DH, 0x00);  // running again from 100 s
    EXPECT_EQ(after(25), (registers{5, 2, 0, 0, 0}));
}

// Written 3/4 of a second into a second, the seconds count a whole second
// from the write.
TEST_F(Clock, SecondsWriteStartsTheSecondAfresh) {
    set({0, 0, 0, 0, 0});
    fake_ticks = RTC_TICKS_PER_SECOND * 3 / 4;
    rtc_write(RTC_S, 10);
    fake_ticks += RTC_TICKS_PER_SECOND - 1;
    EXPECT_EQ(after(0)[RTC_S], 10);
    fake_ticks += 1;
    EXPECT_EQ(after(0)[RTC_S], 11);
}

// Halted 3/4 of a second into a second, the clock keeps those ticks: once
// running again, its next second comes 1/4 of a second later.
TEST_F(Clock, HaltKeepsTheTicksTowardsTheNextSecond) {
    set({5, 0, 0, 0, 0});
    fake_ticks = RTC_TICKS_PER_SECOND * 3 / 4;
    rtc_write(RTC_DH, RTC_DH_HALT);
    EXPECT_EQ(after(100)[RTC_S], 5);
    rtc_write(RTC_DH, 0x00);
    fake_ticks += RTC_TICKS_PER_SECOND / 4 - 1;
    EXPECT_EQ(after(0)[RTC_S], 5);
    fake_ticks += 1;
    EXPECT_EQ(after(0)[RTC_S], 6);
}

TEST_F(Clock, ReadsShowTheLatchedTimeUntilTheNextLatch) {
    set({0, 0, 0, 0, 0});
    EXPECT_EQ(after(10)[RTC_S], 10);
    fake_now += 5;
    EXPECT_EQ(rtc_read(RTC_S), 10) << "no latch, no change";
    rtc_latch_write(0x01);
    EXPECT_EQ(rtc_read(RTC_S), 10) << "0x01 alone does not latch";
    rtc_latch_write(0x00);
    rtc_latch_write(0x02);
    rtc_latch_write(0x01);
    EXPECT_EQ(rtc_read(RTC_S), 10) << "0x00, 0x02, 0x01 does not latch";
    rtc_latch_write(0x00);
    rtc_latch_write(0x01);
    EXPECT_EQ(rtc_read(RTC_S), 15);
}

TEST_F(Clock, TimeThatGoesBackIsNotCounted) {
    set({0, 0, 0, 0, 0});
    EXPECT_EQ(after(-500)[RTC_S], 0);
    EXPECT_EQ(after(7)[RTC_S], 7) << "counts on from the earlier time";
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST_F(Clock, TrailerHoldsCurrentLatchedAndTime) {
    set({1, 2, 3, 4, 0x01});  // 03:02:01 on day 260
    fake_now += 50;
    latch();                  // latched: 03:02:51
    fake_now += 1000;         // current: 03:19:31
    uint8_t trailer[RTC_TRAILER_SIZE];
    rtc_trailer_store(trailer);
    const uint32_t expected[10] = {31, 19, 3, 4, 0x01, 51, 2, 3, 4, 0x01};
    for (unsigned i = 0; i < 10; ++i) EXPECT_EQ(le32(trailer + 4 * i), expected[i]) << "field " << i;
    uint64_t time = le32(trailer + 40) | static_cast<uint64_t>(le32(trailer + 44)) << 32;
    EXPECT_EQ(time, static_cast<uint64_t>(fake_now));
}

// A trailer written at some time; loaded later, the clock has counted on.
std::array<uint8_t, RTC_TRAILER_SIZE> trailer_at(int64_t saved, const registers& current,
                                                 const registers& latched) {
    std::array<uint8_t, RTC_TRAILER_SIZE> bytes = {};
    for (unsigned reg = 0; reg < RTC_REGISTERS; ++reg) {
        bytes[4 * reg] = current[reg];
        bytes[20 + 4 * reg] = latched[reg];
    }
    for (unsigned i = 0; i < 8; ++i) bytes[40 + i] = static_cast<uint8_t>(static_cast<uint64_t>(saved) >> (8 * i));
    return bytes;
}

TEST_F(Clock, LoadedTrailerCountsOnFromItsTime) {
    for (size_t size : {RTC_TRAILER_SIZE, RTC_TRAILER_SIZE_SHORT}) {
        auto bytes = trailer_at(fake_now - 3 * DAY - 70, {10, 0, 0, 0, 0}, {7, 6, 5, 4, 0});
        rtc_trailer_load(bytes.data(), size);
        EXPECT_EQ(read(), (registers{7, 6, 5, 4, 0})) << "the latched registers come back, size " << size;
        latch();
        EXPECT_EQ(read(), (registers{20, 1, 0, 3, 0})) << "size " << size;
    }
}

TEST_F(Clock, LoadedTrailerMasksItsValuesAndKeepsAHalt) {
    auto bytes = trailer_at(fake_now - 1000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    bytes[1] = 0x12;  // bits past the register's byte are not part of it
    rtc_trailer_load(bytes.data(), bytes.size());
    EXPECT_EQ(read(), (registers{0x3F, 0x3F, 0x1F, 0xFF, 0xC1}));
    latch();
    EXPECT_EQ(read(), (registers{0x3F, 0x3F, 0x1F, 0xFF, 0xC1})) << "halted in the file, halted now";
}

struct stamp_case {
    const char* name;
    int64_t offset;   // the stamp, relative to now unless absolute
    bool absolute;
    bool accepted;    // rtc_trailer_load's answer: within the bound
    int64_t counted;  // seconds counted at the first latch
};

void PrintTo(const stamp_case& c, std::ostream* os) { *os << c.name; }

class ClockStamp : public Clock, public ::testing::WithParamInterface<stamp_case> {};

// The time since a stamp in the past is counted; one ahead of now (a host
// clock set back, a program that wrote emulated time) counts as now; one
// more than 100 years away either way is no time a save was made at, and
// counts as now too, without overflowing a sum on the way.
TEST_P(ClockStamp, CountsOnFromTheStampOrFromNow) {
    const stamp_case& c = GetParam();
    auto bytes = trailer_at(c.absolute ? c.offset : fake_now + c.offset, {1, 0, 0, 0, 0}, {});
    EXPECT_EQ(rtc_trailer_load(bytes.data(), bytes.size()), c.accepted);
    EXPECT_EQ(rtc_synced_at, (c.counted ? fake_now - c.counted : fake_now) * RTC_TICKS_PER_SECOND);
    registers seen = after(0);
    EXPECT_EQ(seen[RTC_S], (1 + c.counted) % 60);
    EXPECT_EQ(after(2)[RTC_S], (3 + c.counted) % 60);
    if (!c.accepted) {
        EXPECT_EQ(seen[RTC_DH], 0) << "no days counted, no carry";
    }
}

constexpr int64_t YEAR = 36525 * DAY / 100;

INSTANTIATE_TEST_SUITE_P(
    Stamps, ClockStamp,
    ::testing::Values(stamp_case{"past", -40, false, true, 40},
                      stamp_case{"now", 0, false, true, 0},
                      stamp_case{"ahead", 5000, false, true, 0},
                      stamp_case{"ninety_nine_years_ahead", 99 * YEAR, false, true, 0},
                      stamp_case{"a_hundred_and_one_years_ahead", 101 * YEAR, false, false, 0},
                      stamp_case{"a_hundred_and_one_years_back", -101 * YEAR, false, false, 0},
                      stamp_case{"latest", INT64_MAX, true, false, 0},
                      stamp_case{"earliest", INT64_MIN, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A program whose clock follows emulated time saves its registers as that
// time has brought them, with the host's time of the save beside them.
TEST_F(Clock, TrailerStampComesFromTheStampSource) {
    static int64_t host_now;
    host_now = fake_now - 3000;
    rtc_stamp_source = [] { return host_now * RTC_TICKS_PER_SECOND; };
    set({0, 0, 0, 0, 0});
    fake_now += 50;
    uint8_t trailer[RTC_TRAILER_SIZE];
    rtc_trailer_store(trailer);
    rtc_stamp_source = nullptr;
    EXPECT_EQ(le32(trailer), 50u) << "registers at the clock's own time";
    uint64_t time = le32(trailer + 40) | static_cast<uint64_t>(le32(trailer + 44)) << 32;
    EXPECT_EQ(time, static_cast<uint64_t>(host_now));
}

void latch_now() {
    rtc_latch_write(0x00);
    rtc_latch_write(0x01);
}

// On emulated time the clock counts the cycles the program has run, those
// of the lines before and those of the current line so far (in double
// speed two CPU cycles to one), from wherever the epoch puts the start; the
// reset starts the count at 0.
TEST(EmulatedClock, CountsTheCyclesRunToTheCycle) {
    rtc_time_source = rtc_emulated_time;
    rtc_emulated_epoch = 1700000000;
    rtc_emulated_cycles = 12345 * RTC_CYCLES_PER_SECOND;
    cpu_regs.cycle_counter = 0;
    rtc_start();
    EXPECT_EQ(rtc_emulated_cycles, 0u);
    EXPECT_EQ(rtc_synced_at, 1700000000 * RTC_TICKS_PER_SECOND);
    rtc_emulated_cycles = 61 * RTC_CYCLES_PER_SECOND - 400;
    for (uint32_t shift : {1u, 0u}) {
        speed_shift = shift;
        cpu_regs.cycle_counter = 399u << shift;
        latch_now();
        EXPECT_EQ(rtc_read(RTC_S), 0) << "speed shift " << shift;
        EXPECT_EQ(rtc_read(RTC_M), 1) << "speed shift " << shift;
    }
    cpu_regs.cycle_counter = 400;
    latch_now();
    EXPECT_EQ(rtc_read(RTC_S), 1);
    rtc_clear_state();
    EXPECT_EQ(rtc_emulated_epoch, 1700000000) << "the epoch goes with the source, not the machine state";
}

}  // namespace
