// The real-time clock of MBC3 cartridges (types 0x0F and 0x10): seconds,
// minutes, hours and a 9-bit day counter with its halt and carry bits, a
// latched copy the game reads, and the 48-byte trailer that carries the
// clock in the save file so that it follows real time between runs.  The
// clock counts the ticks of its 32768 Hz crystal from a source the program
// chooses: the host's time, or the emulated time, which follows the
// console's clock cycles to the cycle.
#pragma once
#include <cstddef>
#include <cstdint>

// The clock's registers in the order of their bank numbers 0x08-0x0C.
enum : uint8_t { RTC_S, RTC_M, RTC_H, RTC_DL, RTC_DH, RTC_REGISTERS };

// DH: bit 0 is the ninth day bit, bit 6 halts the clock, bit 7 is the carry
// set when the day counter runs past 511.
enum : uint8_t { RTC_DH_DAY8 = 0x01, RTC_DH_HALT = 0x40, RTC_DH_CARRY = 0x80 };

constexpr size_t RTC_TRAILER_SIZE = 48;        // registers and a 64-bit time
constexpr size_t RTC_TRAILER_SIZE_SHORT = 44;  // the variant with a 32-bit time

extern uint8_t rtc_current[RTC_REGISTERS];  // the running counter
extern uint8_t rtc_latched[RTC_REGISTERS];  // what the game reads
extern int64_t rtc_synced_at;               // tick at which rtc_current was last brought up to date
// The ticks counted towards the next second: a write to the seconds
// register clears them, and the halt bit keeps them as they are.
extern uint16_t rtc_subsecond;
extern uint8_t rtc_written;                 // a register was written since the save file was
extern uint8_t rtc_latch_armed;              // the last write to the latch was 0x00

// Time as the clock counts it, in ticks of its crystal: rtc_host_time (UNIX
// time) unless the program, or a test, puts in another source before the
// reset.
constexpr int64_t RTC_TICKS_PER_SECOND = 32768;
using rtc_clock_source = int64_t (*)();
extern rtc_clock_source rtc_time_source;
int64_t rtc_host_time();
// The time written beside the registers in a save: the moment they were
// saved, on the host's clock, which is what a later run counts on from.
// Null while the clock counts that time itself; a program whose clock
// follows emulated time puts rtc_host_time in.
extern rtc_clock_source rtc_stamp_source;

// Emulated time: rtc_emulated_epoch (in seconds) plus the console's clock
// cycles run, at 4194304 a second (128 a tick), whatever the speed: those
// of the lines before (the CPU adds each line's at its end) and those of the
// current line so far.  The reset sets the count to 0.
constexpr uint64_t RTC_CYCLES_PER_SECOND = 4194304;
extern uint64_t rtc_emulated_cycles;
extern int64_t rtc_emulated_epoch;  // chosen with the source, kept by the reset
// The console's clock cycles run so far: the lines before and the current
// line up to the CPU's counter.
uint64_t rtc_cycles_run();
int64_t rtc_emulated_time();

// A clock at zero, running from now.
void rtc_start();
uint8_t rtc_read(unsigned reg);
// Sets the counter (not its latched copy); bits a register lacks are dropped.
// A write to the seconds starts the next second afresh.  Marks the
// battery-backed state written (ext_ram_written and rtc_written).
void rtc_write(unsigned reg, uint8_t value);
// Writing 0x00 then 0x01 copies the counter into the latched registers.
void rtc_latch_write(uint8_t value);
// Drops the bits a register lacks from the counter and its latched copy
// (registers taken from a file may hold any byte).
void rtc_drop_missing_bits();

// The trailer: five current then five latched registers as 32-bit
// little-endian values, then the UNIX time they belong to as a 64-bit (or,
// short form, 32-bit) little-endian value: whole seconds, the time at which
// the current second began (the ticks of a second begun are not kept).
void rtc_trailer_store(uint8_t out[RTC_TRAILER_SIZE]);
// The same without bringing the counter up to date first: the clock as it
// stands, which rtc_trailer_load puts back exactly.
void rtc_trailer_copy(uint8_t out[RTC_TRAILER_SIZE]);
// Takes a trailer of RTC_TRAILER_SIZE or RTC_TRAILER_SIZE_SHORT bytes; the
// clock then counts on from the time it names.  A time ahead of now (a
// host clock set back, another program's stamp) counts as now, and so does
// one more than RTC_STAMP_BOUND_SECONDS before now: false then, for the
// caller to say so, when the time was that far off.
constexpr int64_t RTC_STAMP_BOUND_SECONDS = int64_t{100} * 36525 * 864;  // 100 years
bool rtc_trailer_load(const uint8_t* in, size_t size);
// After a save state put the clock back: bits a register lacks dropped, the
// ticks towards the next second wrapped, and the tick it was last brought
// up to counted as now when it lies more than RTC_STAMP_BOUND_SECONDS from
// now (only a damaged or edited state does).
void rtc_state_loaded();

void rtc_clear_state();
