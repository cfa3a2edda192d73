// Making a recording.  The start (the battery save, and the machine when a
// state was loaded) is copied once; button changes are taken from the
// joypad's change log between lines and turned into one change per button;
// a CRC of the machine is kept every 60 frames.  The parts are written
// one after the other through a temporary file renamed over the old
// recording, with the file's checksum worked out across them.
#include "host/state/recording_capture.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/state/crc32.h"
#include "host/state/recording_format.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "memory/disk_file.h"
#include "memory/program_name.h"
#include "memory/rtc.h"

namespace {

// Room made at the start, so that an ordinary session adds to the lists
// without allocating: an hour of checkpoints, some thousands of changes.
constexpr size_t CHANGES_RESERVED = 16384;
constexpr size_t CHECKPOINTS_RESERVED = 3600;

bool active;
disk_target target;
bool failure_reported;       // a message went out for the current run of failed writes
std::vector<uint8_t> battery;
std::vector<uint8_t> start_state;
std::vector<uint8_t> changes;
std::vector<uint8_t> checkpoints;
uint32_t frames;
uint64_t lines_at_frame;     // frame_loop_lines when the last frame was presented
uint8_t buttons;             // joypad_state as the last change left it
uint8_t presented_joypad[2]; // joypad_state, joypad_new_presses as the last frame was presented
uint32_t loads_seen;

void put_le32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    state_put_le32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

void note_changes(uint8_t state) {
    uint8_t line = static_cast<uint8_t>(frame_loop_lines - lines_at_frame);
    for (uint8_t bit = 0; bit < 8; ++bit) {
        if (!((buttons ^ state) & (1u << bit))) continue;
        put_le32(changes, frames);
        changes.push_back(line);
        changes.push_back(static_cast<uint8_t>(bit | (state & (1u << bit) ? 0 : RECORDING_PRESS)));
    }
    buttons = state;
}

// The machine as the last frame was presented: only the buttons can have
// changed since, between two lines.
uint32_t machine_crc_as_presented() {
    uint8_t now[2] = {joypad_state, joypad_new_presses};
    joypad_state = presented_joypad[0];
    joypad_new_presses = presented_joypad[1];
    uint32_t crc = recording_machine_crc();
    joypad_state = now[0];
    joypad_new_presses = now[1];
    return crc;
}

const char* write_file(uint32_t end_crc) {
    uint8_t header[RECORDING_HEADER_SIZE];
    recording_header_store(header, rtc_emulated_epoch, static_cast<uint32_t>(battery.size()),
                           static_cast<uint32_t>(start_state.size()),
                           static_cast<uint32_t>(changes.size() / RECORDING_CHANGE_SIZE), frames);
    uint8_t tail[RECORDING_TAIL_SIZE];
    state_put_le32(tail, end_crc);
    const disk_part parts[] = {{header, sizeof header},
                               {battery.data(), battery.size()},
                               {start_state.data(), start_state.size()},
                               {changes.data(), changes.size()},
                               {checkpoints.data(), checkpoints.size()},
                               {tail, sizeof tail}};
    // The checksum covers everything before its own four bytes.
    uint32_t crc = 0;
    for (const disk_part& part : parts) crc = crc32_update(crc, part.data, part.data == tail ? 4 : part.size);
    state_put_le32(tail + 4, crc);
    return disk_replace(target, parts, std::size(parts));
}

bool write_reported(uint32_t end_crc) {
    const char* reason = write_file(end_crc);
    if (reason && !failure_reported)
        std::fprintf(stderr, "%s: cannot write recording '%s': %s\n", program_name, target.path.c_str(), reason);
    failure_reported = reason != nullptr;
    return !reason;
}

// The recording begins (again) here: frame 0, no changes, the buttons as
// they are.
void begin_here() {
    frames = 0;
    lines_at_frame = frame_loop_lines;
    changes.clear();
    checkpoints.clear();
    buttons = joypad_state;
    presented_joypad[0] = joypad_state;
    presented_joypad[1] = joypad_new_presses;
    joypad_log_count = 0;
    loads_seen = state_loads;
}

}  // namespace

bool recorder_start(const char* path, bool from_state) {
    target = disk_target_for(path);
    failure_reported = false;
    battery.resize(recording_battery_size());
    recording_battery_store(battery.data());
    start_state.clear();
    if (from_state) {
        start_state.resize(state_size());
        state_save_bytes(start_state.data());
    }
    changes.reserve(CHANGES_RESERVED * RECORDING_CHANGE_SIZE);
    checkpoints.reserve(CHECKPOINTS_RESERVED * 4);
    begin_here();
    joypad_logging |= JOYPAD_LOG_RECORDING;
    joypad_keys_locked = LOCK_TRACE_KEY;
    active = true;
    // Written at once, so that a path that cannot be written is known before
    // the session is played.
    return write_reported(recording_machine_crc());
}

bool recorder_active() { return active; }

void recorder_take_state_loads() {
    if (!active || state_loads == loads_seen) return;
    start_state.resize(state_size());
    state_save_bytes(start_state.data());
    begin_here();
}

void recorder_between_lines() {
    if (!active) return;
    // A state put back anywhere else than where its program takes its keys
    // is still the start from here on: the machine is taken as it is now.
    recorder_take_state_loads();
    for (unsigned i = 0; i < joypad_log_count; ++i) note_changes(joypad_log[i]);
    joypad_log_count = 0;
}

void recorder_frame_presented() {
    if (!active) return;
    presented_joypad[0] = joypad_state;
    presented_joypad[1] = joypad_new_presses;
    ++frames;
    lines_at_frame = frame_loop_lines;
    if (frames % RECORDING_CHECKPOINT_FRAMES != 0) return;
    uint32_t crc = recording_machine_crc();
    put_le32(checkpoints, crc);
    if (frames % RECORDING_WRITE_FRAMES == 0) write_reported(crc);
}

bool recorder_finish() {
    if (!active) return true;
    recorder_between_lines();
    if (frame_loop_lines != lines_at_frame) {
        while (!frame_loop_line()) {
        }
        recorder_frame_presented();
    }
    active = false;
    joypad_logging &= static_cast<uint8_t>(~JOYPAD_LOG_RECORDING);
    joypad_keys_locked = 0;
    failure_reported = false;
    return write_reported(machine_crc_as_presented());
}

uint32_t recorder_frames() { return frames; }
