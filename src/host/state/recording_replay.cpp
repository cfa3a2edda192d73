// Playing a recording back.  The whole file is read (once, into the buffer
// it plays from) and checked before the machine is touched, and kept while
// it plays: the changes are taken in
// order as the frame and line of each comes round (or has passed, when a
// replay that took another course has frames of other lengths), and the
// machine's CRC is taken at each checkpoint frame and at the end.
#include "host/state/recording_replay.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/state/recording_format.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "memory/disk_file.h"
#include "memory/program_name.h"

namespace {

// A recording larger than this is no session of play (an hour of frames
// and a change on every line of it would not fill it).
constexpr uint64_t RECORDING_LARGEST = uint64_t{256} << 20;

std::vector<uint8_t> bytes;
recording_view view;
uint32_t next_change;
uint32_t frames;
uint64_t lines_at_frame;
uint32_t diverged_at;
uint32_t checked_to;   // the last frame compared (0 before the first checkpoint)
bool ended;

bool refuse(const char* path, const char* reason) {
    std::fprintf(stderr, "%s: cannot replay '%s': %s\n", program_name, path, reason);
    return false;
}

// The frame loop's line count after which the next change is due: its line
// of this frame, at once when its frame has passed (a replay that took
// another course), none before the next frame is presented when it belongs
// to a later one, or none left.
void plan_next_change() {
    frame_loop_input_due = UINT64_MAX;
    if (next_change == view.change_count) return;
    recording_change c = recording_change_at(view, next_change);
    if (c.frame < frames) frame_loop_input_due = 0;
    else if (c.frame == frames) frame_loop_input_due = lines_at_frame + c.line;
}

// The changes whose frame and line have come (or passed).
void apply_due_changes() {
    for (; frame_loop_lines >= frame_loop_input_due; plan_next_change()) {
        recording_change c = recording_change_at(view, next_change++);
        uint8_t bit = static_cast<uint8_t>(1u << (c.change & RECORDING_BUTTON_BITS));
        joypad_set_state(static_cast<uint8_t>(c.change & RECORDING_PRESS ? joypad_state & ~bit : joypad_state | bit));
    }
}

void compare(uint32_t expected) {
    if (diverged_at) return;
    if (recording_machine_crc() != expected) diverged_at = frames;
    else checked_to = frames;
}

void compare_end() {
    compare(view.end_crc);
    ended = true;
}

// The recording kept is the checked one: bytes is freed on a refusal.
const char* take_checked() {
    const char* reason = recording_check(bytes.data(), bytes.size(), view);
    if (reason) std::vector<uint8_t>().swap(bytes);
    return reason;
}

// The file is read once, into the buffer it plays from.  Its header comes
// first: a size other than the one its counts give (a frame count the file
// cannot hold the checkpoints of, say) is refused before the rest is read.
const char* read_file(int fd, uint64_t size) {
    if (size > RECORDING_LARGEST) return "it is larger than any recording";
    size_t header = size < RECORDING_HEADER_SIZE ? static_cast<size_t>(size) : RECORDING_HEADER_SIZE;
    std::vector<uint8_t>().swap(bytes);
    bytes.resize(header);
    if (const char* unread = disk_read_whole(fd, bytes.data(), header)) return unread;
    if (const char* reason = recording_check_header(bytes.data(), header, size, view)) return reason;
    bytes.resize(static_cast<size_t>(size));
    if (const char* unread = disk_read_whole(fd, bytes.data() + header, bytes.size() - header)) return unread;
    return take_checked();
}

}  // namespace

const char* replay_open_bytes(const uint8_t* data, size_t size) {
    bytes.assign(data, data + size);
    return take_checked();
}

bool replay_open_file(const char* path) {
    uint64_t size = 0;
    const char* failure = nullptr;
    int fd = disk_open_regular(path, size, failure);
    if (fd < 0) return refuse(path, failure);
    const char* reason = read_file(fd, size);
    close(fd);
    if (reason) std::vector<uint8_t>().swap(bytes);
    return reason ? refuse(path, reason) : true;
}

int64_t replay_clock_epoch() { return view.clock_epoch; }
uint32_t replay_frames() { return view.frames; }

void replay_begin() {
    recording_battery_load(view.battery);
    if (view.start_state) state_load_bytes(view.start_state, view.start_state_size);
    joypad_keys_locked = LOCK_BUTTONS | LOCK_TRACE_KEY;
    next_change = 0;
    frames = 0;
    lines_at_frame = frame_loop_lines;
    diverged_at = 0;
    checked_to = 0;
    ended = false;
    if (view.frames == 0) compare_end();
    plan_next_change();
    apply_due_changes();
}

void replay_between_lines() {
    if (!bytes.empty()) apply_due_changes();
}

void replay_frame_presented() {
    if (bytes.empty() || ended) return;
    ++frames;
    lines_at_frame = frame_loop_lines;
    plan_next_change();
    if (frames % RECORDING_CHECKPOINT_FRAMES == 0)
        compare(state_get_le32(view.checkpoints + 4 * (frames / RECORDING_CHECKPOINT_FRAMES - 1)));
    if (frames == view.frames) compare_end();
}

bool replay_ended() { return ended; }
uint32_t replay_diverged_at() { return diverged_at; }

replay_verdict replay_verdict_now(bool stopped_as_asked) {
    if (diverged_at) return {false, "replay diverged at frame " + std::to_string(diverged_at)};
    if (ended) return {true, "replay matches"};
    std::string total = std::to_string(view.frames);
    std::string text = checked_to ? "replay matches up to frame " + std::to_string(checked_to) + " of " + total
                                  : "replay compared nothing of its " + total + " frames (its first checkpoint is frame " +
                                        std::to_string(RECORDING_CHECKPOINT_FRAMES) + ")";
    text += "; stopped at frame " + std::to_string(frames);
    if (stopped_as_asked) return {true, text + " as asked"};
    return {false, text + ", before its end"};
}
