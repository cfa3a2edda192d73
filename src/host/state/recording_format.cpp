// The recording file's layout (recording_format.h): its header, the checks
// of a file before it is played, the battery save it carries, and the CRC
// of the machine state that its checkpoints hold.
#include "host/state/recording_format.h"

#include <cstdio>
#include <cstring>

#include "host/state/crc32.h"
#include "host/state/save_state.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/save_file.h"
#include "memory/stores.h"

namespace {

// Writes the header's fields at fixed offsets, reads them back, and decides whether a file's bytes
// may be played. recording_check runs recording_check_header first, which proves that the lengths
// add up to the file's size; only then are pointers into the data set and the changes walked. The
// view borrows the caller's bytes, which must outlive it. A formatted reason sits in a static
// buffer of the function that made it and lasts until that function formats another.
constexpr char RECORDING_MAGIC[8] = {'V', 'E', 'L', 'K', 'R', 'E', 'C', 'D'};
constexpr size_t VERSION_OFFSET = 8;
constexpr size_t MACHINE_VERSION_OFFSET = 12;
constexpr size_t LAYOUT_OFFSET = 16;
constexpr size_t IMAGE_SIZE_OFFSET = 20;
constexpr size_t IMAGE_CRC_OFFSET = 24;
constexpr size_t EPOCH_OFFSET = 28;
constexpr size_t BATTERY_SIZE_OFFSET = 36;
constexpr size_t START_SIZE_OFFSET = 40;
constexpr size_t CHANGE_COUNT_OFFSET = 44;
constexpr size_t FRAMES_OFFSET = 48;

// Scratch space of recording_machine_crc, overwritten by each call, so two calls must not overlap.
uint8_t state_buffer[STATE_CAPACITY];

// Far beyond any real time, and far enough from the ends of 64 bits that
// counting emulated time on from it cannot overflow.
constexpr int64_t CLOCK_EPOCH_BOUND = int64_t{1} << 46;

// A size of zero or below counts as no RAM; casting a negative one straight to size_t would give a
// huge length to the copies below.
size_t battery_ram_size() {
    long size = save_ram_size(cart_type(), rom_image[0x149]);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// The bytes the parts after the header take, in 64 bits: no count a file
// holds can make the sum wrap.
uint64_t expected_size(uint32_t battery, uint32_t start, uint32_t changes, uint32_t frames) {
    // The frames are divided before multiplying, as only whole groups of 60 have a checkpoint.
    // With 8192 battery bytes, no start state, 10 changes and 130 frames: 52 + 8192 + 0 + 60 + 2 *
    // 4 + 8 = 8320.
    return RECORDING_HEADER_SIZE + uint64_t{battery} + start + uint64_t{changes} * RECORDING_CHANGE_SIZE +
           uint64_t{frames / RECORDING_CHECKPOINT_FRAMES} * 4 + RECORDING_TAIL_SIZE;
}

// The changes: each line within a frame, each change byte one of the
// sixteen, each after the one before it and within the recording.
const char* changes_check(const recording_view& view) {
    static char reason[160];
    recording_change before = {0, 0, 0};
    for (uint32_t i = 0; i < view.change_count; ++i) {
        recording_change c = recording_change_at(view, i);
        // The mask leaves bits 3 to 6, which must be zero: 0x87 (press of button 7) passes, 0x88
        // is refused.
        if (c.change & ~(RECORDING_PRESS | RECORDING_BUTTON_BITS)) {
            std::snprintf(reason, sizeof reason, "a button byte out of range: 0x%02X at frame %u", c.change, c.frame);
            return reason;
        }
        if (c.line > RECORDING_LAST_LINE) {
            std::snprintf(reason, sizeof reason, "a change at frame %u on line %u, past the frame's last line %u",
                          c.frame, c.line, RECORDING_LAST_LINE);
            return reason;
        }
        // An equal frame and line is accepted, since several buttons can change between the same
        // two lines and each gets its own entry.
        if (c.frame < before.frame || (c.frame == before.frame && c.line < before.line)) {
            std::snprintf(reason, sizeof reason,
                          "frames out of order: a change at frame %u line %u follows one at frame %u line %u",
                          c.frame, c.line, before.frame, before.line);
            return reason;
        }
        // A change at the end frame itself is accepted: the recorder can note one after the last
        // frame was presented and before another line has run.
        if (c.frame > view.frames) {
            std::snprintf(reason, sizeof reason, "a change at frame %u, after its end at frame %u", c.frame,
                          view.frames);
            return reason;
        }
        before = c;
    }
    return nullptr;
}

}  // namespace

// The index is not checked here and must be below view.change_count. Entries are packed, so index
// 2 starts at byte 12: the frame at 12 to 15, the line at 16, the change at 17.
recording_change recording_change_at(const recording_view& view, uint32_t index) {
    const uint8_t* at = view.changes + size_t{index} * RECORDING_CHANGE_SIZE;
    return {state_get_le32(at), at[4], at[5]};
}

// The fields fill all 52 bytes, so the caller need not clear the buffer. No checksum is written
// here; it belongs to the tail and can only be worked out once the other parts are known.
void recording_header_store(uint8_t out[RECORDING_HEADER_SIZE], int64_t clock_epoch, uint32_t battery_size,
                            uint32_t start_state_size, uint32_t change_count, uint32_t frames) {
    std::memcpy(out, RECORDING_MAGIC, sizeof RECORDING_MAGIC);
    state_put_le32(out + VERSION_OFFSET, RECORDING_FORMAT_VERSION);
    state_put_le32(out + MACHINE_VERSION_OFFSET, STATE_FORMAT_VERSION);
    state_put_le32(out + LAYOUT_OFFSET, state_layout_signature());
    state_put_le32(out + IMAGE_SIZE_OFFSET, static_cast<uint32_t>(rom_size));
    state_put_le32(out + IMAGE_CRC_OFFSET, state_image_crc());
    // The signed epoch travels as its unsigned bit pattern, in two halves: -1 becomes eight 0xFF
    // bytes, and recording_check casts the joined halves back to signed.
    uint64_t epoch = static_cast<uint64_t>(clock_epoch);
    state_put_le32(out + EPOCH_OFFSET, static_cast<uint32_t>(epoch));
    state_put_le32(out + EPOCH_OFFSET + 4, static_cast<uint32_t>(epoch >> 32));
    state_put_le32(out + BATTERY_SIZE_OFFSET, battery_size);
    state_put_le32(out + START_SIZE_OFFSET, start_state_size);
    state_put_le32(out + CHANGE_COUNT_OFFSET, change_count);
    state_put_le32(out + FRAMES_OFFSET, frames);
}

const char* recording_check_header(const uint8_t* data, size_t available, uint64_t size, recording_view& view) {
    static char reason[160];
    if (size == 0) return "empty file";
    // The length is tested first so that memcmp does not read past a shorter buffer. A file with
    // the right magic but under 52 bytes passes here and is reported as cut short below.
    if (available < sizeof RECORDING_MAGIC || std::memcmp(data, RECORDING_MAGIC, sizeof RECORDING_MAGIC) != 0)
        return "not a velkarn recording";
    if (size < RECORDING_HEADER_SIZE || available < RECORDING_HEADER_SIZE) {
        std::snprintf(reason, sizeof reason, "it is cut short: it holds %llu bytes, less than its %zu-byte header",
                      static_cast<unsigned long long>(size), RECORDING_HEADER_SIZE);
        return reason;
    }
    uint32_t version = state_get_le32(data + VERSION_OFFSET);
    if (version != RECORDING_FORMAT_VERSION) {
        std::snprintf(reason, sizeof reason, "recording format version %u, this velkarn reads version %u", version,
                      RECORDING_FORMAT_VERSION);
        return reason;
    }
    uint32_t machine = state_get_le32(data + MACHINE_VERSION_OFFSET);
    if (machine != STATE_FORMAT_VERSION) {
        std::snprintf(reason, sizeof reason,
                      "it was made by a velkarn of machine version %u, this one is version %u: their timing differs",
                      machine, STATE_FORMAT_VERSION);
        return reason;
    }
    if (state_get_le32(data + LAYOUT_OFFSET) != state_layout_signature())
        return "it was made by a velkarn that keeps other machine state";
    // These are set before the size is tested, so a refused file can leave them filled in; the
    // view counts only after a null return.
    view.battery_size = state_get_le32(data + BATTERY_SIZE_OFFSET);
    view.start_state_size = state_get_le32(data + START_SIZE_OFFSET);
    view.change_count = state_get_le32(data + CHANGE_COUNT_OFFSET);
    view.frames = state_get_le32(data + FRAMES_OFFSET);
    uint64_t expected = expected_size(view.battery_size, view.start_state_size, view.change_count, view.frames);
    // The size must match exactly. This is what lets recording_check place its pointers by adding
    // up lengths, with no bounds check at each part.
    if (size != expected) {
        std::snprintf(reason, sizeof reason, "%s: it holds %llu bytes, not %llu",
                      size < expected ? "it is cut short" : "it is too long", static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(expected));
        return reason;
    }
    return nullptr;
}

const char* recording_check(const uint8_t* data, size_t size, recording_view& view) {
    static char reason[160];
    if (const char* header_reason = recording_check_header(data, size, size, view)) return header_reason;
    // The header check has passed, so size is at least 52 + 8 = 60 and the subtraction cannot
    // wrap.
    size_t checked = size - 4;
    if (state_get_le32(data + checked) != crc32_of(data, checked)) return "its checksum does not match: the file is damaged";
    if (state_get_le32(data + IMAGE_SIZE_OFFSET) != rom_size || state_get_le32(data + IMAGE_CRC_OFFSET) != state_image_crc())
        return "it belongs to another cartridge";
    // recording_battery_load is given no length and copies what the loaded cartridge takes, so any
    // other size would make it read the wrong bytes.
    if (view.battery_size != recording_battery_size()) return "its battery save does not fit the cartridge";
    view.clock_epoch = static_cast<int64_t>(state_get_le32(data + EPOCH_OFFSET) |
                                            uint64_t{state_get_le32(data + EPOCH_OFFSET + 4)} << 32);
    // Emulated time is counted on from the epoch in signed seconds.
    if (view.clock_epoch > CLOCK_EPOCH_BOUND || view.clock_epoch < -CLOCK_EPOCH_BOUND)
        return "its clock start is out of range";
    view.battery = data + RECORDING_HEADER_SIZE;
    // The null pointer is the sign of a power-on start, which replay_begin tests before loading a
    // state.
    view.start_state = view.start_state_size ? view.battery + view.battery_size : nullptr;
    // The parts follow each other without gaps: with 8192 battery bytes and a 100-byte start state
    // the changes begin at 52 + 8192 + 100 = 8344.
    view.changes = view.battery + view.battery_size + view.start_state_size;
    view.checkpoints = view.changes + size_t{view.change_count} * RECORDING_CHANGE_SIZE;
    view.end_crc = state_get_le32(data + size - RECORDING_TAIL_SIZE);
    if (view.start_state) {
        // The start state is checked now, while a refusal still leaves the machine untouched;
        // replay_begin loads it without a further check.
        if (const char* state_reason = state_check_bytes(view.start_state, view.start_state_size)) {
            std::snprintf(reason, sizeof reason, "its start state is refused: %s", state_reason);
            return reason;
        }
    }
    // This comes last because it reads the changes through the view, whose pointer and counts must
    // be in place.
    return changes_check(view);
}

// The size includes the checksum's own four bytes and must be at least 4. The machine CRCs inside
// the data are left as they are.
void recording_seal(uint8_t* data, size_t size) { state_put_le32(data + size - 4, crc32_of(data, size - 4)); }

// Either part can be missing: 8192 bytes of RAM with a clock give 8192 + 48 = 8240, a clock alone
// 48, neither 0.
size_t recording_battery_size() {
    return battery_ram_size() + (save_type_has_clock(cart_type()) ? RTC_TRAILER_SIZE : 0);
}

// The caller provides recording_battery_size() bytes. The clock block follows the RAM directly, so
// without RAM it starts at out itself.
void recording_battery_store(uint8_t* out) {
    size_t ram = battery_ram_size();
    // With no battery the caller's pointer may be null, as an empty vector's can be, and memcpy
    // must not be given one even for zero bytes.
    if (ram) std::memcpy(out, ext_ram, ram);
    if (save_type_has_clock(cart_type())) rtc_trailer_copy(out + ram);
}

void recording_battery_load(const uint8_t* in) {
    size_t ram = battery_ram_size();
    if (ram) std::memcpy(ext_ram, in, ram);
    if (save_type_has_clock(cart_type())) rtc_trailer_load(in + ram, RTC_TRAILER_SIZE);
}

// Both the recorder's checkpoints and the replay's comparisons come from here, so changing what it
// covers makes existing recordings diverge.
uint32_t recording_machine_crc() {
    state_save_bytes(state_buffer);
    return state_pieces_crc(state_buffer);
}
