// The MBC3 real-time clock.  The console's clock counts the ticks of its
// crystal by itself, a second every 32768; here the counter is brought up to
// date from the time source whenever the game touches it (a latch or a
// register write) and when it is saved, so nothing runs while the game does
// not look.  A halted clock skips the time that passes while it is halted,
// the ticks towards its next second kept as they were.
#include "memory/rtc.h"

#include <cstring>
#include <ctime>

#include "cpu/cpu.h"
#include "memory/stores.h"

uint8_t rtc_current[RTC_REGISTERS];
uint8_t rtc_latched[RTC_REGISTERS];
int64_t rtc_synced_at;
uint16_t rtc_subsecond;
uint8_t rtc_written;

uint64_t rtc_emulated_cycles;
int64_t rtc_emulated_epoch;

constexpr uint64_t CYCLES_PER_TICK = RTC_CYCLES_PER_SECOND / RTC_TICKS_PER_SECOND;

int64_t rtc_host_time() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * RTC_TICKS_PER_SECOND +
           static_cast<int64_t>(now.tv_nsec) * RTC_TICKS_PER_SECOND / 1000000000;
}
uint64_t rtc_cycles_run() { return rtc_emulated_cycles + (cpu_regs.cycle_counter >> speed_shift); }
int64_t rtc_emulated_time() {
    return rtc_emulated_epoch * RTC_TICKS_PER_SECOND + static_cast<int64_t>(rtc_cycles_run() / CYCLES_PER_TICK);
}
rtc_clock_source rtc_time_source = rtc_host_time;
rtc_clock_source rtc_stamp_source;

uint8_t rtc_latch_armed;

// The bits each register has: 6 for seconds and minutes, 5 for hours, 8 for
// the low day byte, and day bit 8, halt and carry in DH.
static const uint8_t register_bits[RTC_REGISTERS] = {0x3F, 0x3F, 0x1F, 0xFF, 0xC1};

static uint8_t& seconds = rtc_current[RTC_S];
static uint8_t& minutes = rtc_current[RTC_M];
static uint8_t& hours = rtc_current[RTC_H];

static void add_days(uint64_t days) {
    uint64_t total = rtc_current[RTC_DL] + ((rtc_current[RTC_DH] & RTC_DH_DAY8) << 8) + days;
    if (total >= 512) rtc_current[RTC_DH] |= RTC_DH_CARRY;
    total %= 512;
    rtc_current[RTC_DL] = static_cast<uint8_t>(total);
    rtc_current[RTC_DH] = static_cast<uint8_t>((rtc_current[RTC_DH] & ~RTC_DH_DAY8) | (total >> 8));
}

// Adds one to a register that rolls over at limit; true when it carried.
// A value the game wrote at or past the limit counts on to the end of the
// register's bits and wraps to 0 without carrying, as the console's does.
static bool count_up(uint8_t& reg, unsigned limit, uint8_t bits) {
    reg = static_cast<uint8_t>((reg + 1) & bits);
    if (reg != limit) return false;
    reg = 0;
    return true;
}

static void tick_one_second() {
    if (count_up(seconds, 60, 0x3F) && count_up(minutes, 60, 0x3F) && count_up(hours, 24, 0x1F))
        add_days(1);
}

static void advance(uint64_t elapsed) {
    // Out-of-range values are stepped through one second at a time (at most
    // eight hours' worth) until every register is back in its range.
    while (elapsed > 0 && (seconds >= 60 || minutes >= 60 || hours >= 24)) {
        tick_one_second();
        --elapsed;
    }
    if (elapsed == 0) return;
    uint64_t total = seconds + 60u * (minutes + 60u * hours) + elapsed;
    uint64_t in_day = total % 86400;
    seconds = static_cast<uint8_t>(in_day % 60);
    minutes = static_cast<uint8_t>(in_day / 60 % 60);
    hours = static_cast<uint8_t>(in_day / 3600);
    add_days(total / 86400);
}

// Real time that went backwards (the host clock was set back) is not
// counted: the counter never runs in reverse.  The difference is taken in
// unsigned arithmetic, as a saved time from a damaged file may lie anywhere,
// and bounded far beyond any real gap.
static void sync() {
    int64_t now = rtc_time_source();
    if (!(rtc_current[RTC_DH] & RTC_DH_HALT) && now > rtc_synced_at) {
        uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(rtc_synced_at);
        uint64_t ticks = rtc_subsecond + (elapsed < (uint64_t{1} << 62) ? elapsed : uint64_t{1} << 62);
        rtc_subsecond = static_cast<uint16_t>(ticks % RTC_TICKS_PER_SECOND);
        advance(ticks / RTC_TICKS_PER_SECOND);
    }
    rtc_synced_at = now;
}

void rtc_start() {
    rtc_clear_state();
    rtc_synced_at = rtc_time_source();
}

uint8_t rtc_read(unsigned reg) { return rtc_latched[reg]; }

// A write sets the counter only: the game reads the latched copy, which
// shows the written value after the next latch and until then what was
// latched before.
void rtc_write(unsigned reg, uint8_t value) {
    sync();
    if (reg == RTC_S) rtc_subsecond = 0;
    rtc_current[reg] = value & register_bits[reg];
    // Setting the clock changes what the save file holds, as a RAM write does.
    rtc_written = 1;
    ext_ram_written = 1;
}

void rtc_latch_write(uint8_t value) {
    if (rtc_latch_armed && value == 0x01) {
        sync();
        std::memcpy(rtc_latched, rtc_current, sizeof rtc_latched);
    }
    rtc_latch_armed = value == 0x00;
}

static void put_le(uint8_t* out, uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint64_t get_le(const uint8_t* in, unsigned bytes) {
    uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

// Whole seconds of a time in ticks, rounded down.
static int64_t whole_seconds(int64_t ticks) {
    return ticks / RTC_TICKS_PER_SECOND - (ticks % RTC_TICKS_PER_SECOND < 0);
}

// The registers, and the time at which their current second began (in
// ticks) as the file keeps it, in whole seconds.
static void put_trailer(uint8_t out[RTC_TRAILER_SIZE], int64_t second_began) {
    for (unsigned reg = 0; reg < RTC_REGISTERS; ++reg) {
        put_le(out + 4 * reg, rtc_current[reg], 4);
        put_le(out + 20 + 4 * reg, rtc_latched[reg], 4);
    }
    put_le(out + 40, static_cast<uint64_t>(whole_seconds(second_began)), 8);
}

// The save's stamp is the time at which its registers stand, as a program
// reading the file expects: the host's time of the save where the clock
// follows emulated time.
void rtc_trailer_store(uint8_t out[RTC_TRAILER_SIZE]) {
    sync();
    int64_t now = rtc_stamp_source ? rtc_stamp_source() : rtc_synced_at;
    put_trailer(out, now - rtc_subsecond);
}

// The clock as it stands, in the clock's own count.  A clock loaded from a
// trailer, or started, on a whole second of emulated time (as the programs
// that record do) puts back exactly.
void rtc_trailer_copy(uint8_t out[RTC_TRAILER_SIZE]) { put_trailer(out, rtc_synced_at - rtc_subsecond); }

void rtc_drop_missing_bits() {
    for (unsigned reg = 0; reg < RTC_REGISTERS; ++reg) {
        rtc_current[reg] &= register_bits[reg];
        rtc_latched[reg] &= register_bits[reg];
    }
}

// Whether a time in whole seconds lies more than the bound from now (in
// ticks), with the gap taken with an overflow check, as a damaged file may
// hold any 64-bit value; otherwise ahead is how far it lies ahead of now.
static bool far_from(int64_t seconds, int64_t now, int64_t& ahead) {
    return __builtin_sub_overflow(seconds, whole_seconds(now), &ahead) || ahead > RTC_STAMP_BOUND_SECONDS ||
           ahead < -RTC_STAMP_BOUND_SECONDS;
}

// Only a stamp within the bound is kept.  The short form's 32-bit stamp is
// unsigned.
bool rtc_trailer_load(const uint8_t* in, size_t size) {
    for (unsigned reg = 0; reg < RTC_REGISTERS; ++reg) {
        rtc_current[reg] = in[4 * reg];
        rtc_latched[reg] = in[20 + 4 * reg];
    }
    rtc_drop_missing_bits();
    rtc_latch_armed = 0;
    rtc_subsecond = 0;
    int64_t stamp = static_cast<int64_t>(size >= RTC_TRAILER_SIZE ? get_le(in + 40, 8) : get_le(in + 40, 4));
    int64_t now = rtc_time_source();
    int64_t ahead = 0;
    bool far = far_from(stamp, now, ahead);
    rtc_synced_at = far || ahead > 0 ? now : stamp * RTC_TICKS_PER_SECOND;
    return !far;
}

// A save state holds the tick the counter was last brought up to, which a
// damaged or edited state may put anywhere: bounded as a trailer's stamp
// is, so that every sum and difference of times stays within 64 bits (the
// trailer of a recording made from the state subtracts the ticks of the
// second begun from it).
void rtc_state_loaded() {
    rtc_drop_missing_bits();
    rtc_subsecond = static_cast<uint16_t>(rtc_subsecond % RTC_TICKS_PER_SECOND);
    int64_t now = rtc_time_source();
    int64_t ahead = 0;
    if (far_from(whole_seconds(rtc_synced_at), now, ahead)) rtc_synced_at = now;
}

void rtc_clear_state() {
    std::memset(rtc_current, 0, sizeof rtc_current);
    std::memset(rtc_latched, 0, sizeof rtc_latched);
    rtc_synced_at = 0;
    rtc_subsecond = 0;
    rtc_emulated_cycles = 0;
    rtc_written = 0;
    rtc_latch_armed = 0;
}
