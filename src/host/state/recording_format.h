// Recordings: a play session kept so that it can be played again exactly,
// and the checks a recording passes before anything of the machine is
// touched.  A recording names the cartridge, holds how the session started
// (the battery save then, the clock's start, the machine at power-on or a
// whole save state), every change of the eight buttons at the frame and line
// it reached the game, and CRC-32s of the machine state along the way, so
// that its replay proves itself.
//
// The file (named by the user, "bug.vkr"), all numbers little-endian:
//   offset 0   8 bytes  magic "VELKRECD"
//          8   4        recording format version, RECORDING_FORMAT_VERSION
//         12   4        machine version: the save-state format version of
//                       the velkarn that made it (its timing)
//         16   4        layout signature of the save state's pieces
//         20   4        size of the cartridge image in bytes
//         24   4        CRC-32 of the cartridge image
//         28   8        the clock's start: the epoch of emulated time, in
//                       seconds (UNIX time), signed
//         36   4        B: bytes of the battery save's contents
//         40   4        S: bytes of the start state, 0 for power-on
//         44   4        N: button changes
//         48   4        F: frames the recording lasts
//         52   B        the battery save as it was loaded: the cartridge RAM,
//                       then for the clock cartridges the 48-byte clock block
//              S        the start state, a whole save state
//              6 x N    the changes in order: frame (4 bytes), line since
//                       that frame (1 byte, 0-153), the change (1 byte:
//                       bit 7 set for a press, clear for a release, bits 0-2
//                       the button's bit in the joypad byte, bits 3-6 zero)
//              4 x F/60 CRC-32 of the machine state (the save state's
//                       pieces) at frames 60, 120, ...
//              4        CRC-32 of the machine state at frame F
//     end - 4  4        CRC-32 of every byte before it
//
// A change at frame f, line l reaches the game from the line that follows
// the l-th line after the f-th presented frame (the start is frame 0).  The
// machine state of frame f is taken as that frame is presented, after its
// emulated time is counted and before any change of frame f, line 0.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t RECORDING_FORMAT_VERSION = 1;
constexpr size_t RECORDING_HEADER_SIZE = 52;
constexpr size_t RECORDING_CHANGE_SIZE = 6;
constexpr size_t RECORDING_TAIL_SIZE = 8;  // the last CRC of the machine, the file's checksum
// A checkpoint every second of the console.
constexpr uint32_t RECORDING_CHECKPOINT_FRAMES = 60;
constexpr uint8_t RECORDING_LAST_LINE = 153;
constexpr uint8_t RECORDING_PRESS = 0x80;
constexpr uint8_t RECORDING_BUTTON_BITS = 0x07;

// The parts of a recording that has passed recording_check; the pointers
// are into the checked bytes.
struct recording_view {
    int64_t clock_epoch;
    const uint8_t* battery;
    uint32_t battery_size;
    const uint8_t* start_state;  // null for power-on
    uint32_t start_state_size;
    const uint8_t* changes;
    uint32_t change_count;
    uint32_t frames;
    const uint8_t* checkpoints;  // frames / 60 of them
    uint32_t end_crc;
};

struct recording_change {
    uint32_t frame;
    uint8_t line;
    uint8_t change;
};
recording_change recording_change_at(const recording_view& view, uint32_t index);

// The header's fields that name this program's format and the loaded
// cartridge, with the given start and lengths.
void recording_header_store(uint8_t out[RECORDING_HEADER_SIZE], int64_t clock_epoch, uint32_t battery_size,
                            uint32_t start_state_size, uint32_t change_count, uint32_t frames);

// The reason a recording of the loaded cartridge would be refused, or null
// with view filled in.  Checks in the order that gives the most telling
// reason: what the file is, whether this program plays it, whether it is
// whole, whose it is, then what it holds.
const char* recording_check(const uint8_t* data, size_t size, recording_view& view);
// The first of those checks, which need only the header (available bytes
// at data) and the file's size: what the file is, whether this program
// plays it, and whether its size is the one its counts give, so that the
// counts (the frames among them) are bounded by the size before the rest
// is read.  Fills in the view's sizes and counts.
const char* recording_check_header(const uint8_t* data, size_t available, uint64_t size, recording_view& view);
// Writes the checksum of the size bytes at data (after an edit).
void recording_seal(uint8_t* data, size_t size);

// The battery save of the loaded cartridge as it is in memory now: the bytes
// it takes (0 without a battery), and those bytes.
size_t recording_battery_size();
void recording_battery_store(uint8_t* out);
// Puts a checked battery save back into the cartridge RAM and clock.
void recording_battery_load(const uint8_t* in);

// The CRC-32 of the machine state as it is now (a save state's pieces).
uint32_t recording_machine_crc();
