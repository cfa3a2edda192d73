// Recordings that must not be played: of another cartridge, of another
// recording format, machine version or list of state pieces, cut short or
// too long, damaged, with changes out of order, a button byte or a line out
// of range or a change after the end, a start state or battery save that
// does not fit, empty, not a recording at all, a folder, missing.  Each is
// refused with its reason on standard error before anything of the machine
// is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "host/state/recording_format.h"
#include "host/state/recording_replay.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using bytes = std::vector<uint8_t>;

std::string running_cartridge() { return build_path("cartridges/demo/demo.gbc"); }

// The recordings the bad files are made from, by velkarn-headless: the
// running cartridge's from power-on and from a state, and another's.
struct recording_sources {
    bytes own;
    bytes from_state;
    bytes other;
};

bytes recorded(const scratch_folder& scratch, std::vector<std::string> args) {
    args.insert(args.begin(), build_path("velkarn-headless"));
    args.insert(args.end() - 1, {"--record", scratch.path("made.vkr")});
    process_result result = run_process(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return scratch.get("made.vkr");
}

const recording_sources& sources() {
    static recording_sources made = [] {
        scratch_folder scratch;
        working_directory here(scratch.dir);
        recording_sources s;
        std::string rom = running_cartridge();
        s.own = recorded(scratch, {"--frames", "100", "--press", "20:start+right", "--press", "50:a", rom});
        run_process({build_path("velkarn-headless"), "--frames", "30", "--save-state", "30:" + scratch.path("s.state"), rom});
        s.from_state = recorded(scratch, {"--frames", "60", "--load-state", scratch.path("s.state"), "--press", "10:b", rom});
        s.other = recorded(scratch, {"--frames", "60", build_path("cartridges/picture/picture.gb")});
        return s;
    }();
    return made;
}

// The changes of `own`: start and right pressed at frame 20, released at
// 25; a at 50, released at 55.
constexpr size_t FIRST_CHANGE = RECORDING_HEADER_SIZE;  // no battery, no start state
constexpr size_t SECOND_CHANGE = FIRST_CHANGE + RECORDING_CHANGE_SIZE;
constexpr size_t LAST_CHANGE = FIRST_CHANGE + 5 * RECORDING_CHANGE_SIZE;

bytes sealed(bytes file) {
    recording_seal(file.data(), file.size());
    return file;
}
bytes with_byte(bytes file, size_t at, uint8_t value) {
    file[at] = value;
    return sealed(file);
}
bytes flipped(bytes file, size_t at) {
    file[at] ^= 0x01;
    return file;
}
bytes cut(bytes file, size_t keep) {
    file.resize(keep);
    return file;
}
// A battery save of one byte for a cartridge that has none.
bytes with_battery_byte(bytes file) {
    file[36] = 1;
    file.insert(file.begin() + RECORDING_HEADER_SIZE, 0x00);
    return sealed(file);
}
// The state inside a recording started from one, one byte flipped.
bytes with_start_state_flipped(bytes file) {
    file[RECORDING_HEADER_SIZE + 1000] ^= 0x01;
    return sealed(file);
}

struct bad_recording {
    const char* name;
    // Puts the bad file into the folder and returns its path.
    std::function<std::string(const scratch_folder&, const recording_sources&)> make;
    // The reason, given the size of the good recording `own`.
    std::function<std::string(size_t)> reason;
};

auto fixed(const char* text) {
    return [text](size_t) { return std::string(text); };
}

const bad_recording bad_recordings[] = {
    {"other_cartridge", [](auto& s, auto& src) { return s.put("f.vkr", src.other); },
     fixed("it belongs to another cartridge")},
    {"other_recording_version", [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, 8, 2)); },
     fixed("recording format version 2, this velkarn reads version 1")},
    {"other_machine_version",
     [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, 12, STATE_FORMAT_VERSION + 1)); },
     [](size_t) {
         return "it was made by a velkarn of machine version " + std::to_string(STATE_FORMAT_VERSION + 1) +
                ", this one is version " + std::to_string(STATE_FORMAT_VERSION) + ": their timing differs";
     }},
    // A clock start of 2^48 seconds, whose count in crystal ticks would
    // overflow.
    {"clock_start_out_of_range", [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, 34, 0x01)); },
     fixed("its clock start is out of range")},
    {"other_state_pieces", [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, 16, src.own[16] ^ 0x40)); },
     fixed("it was made by a velkarn that keeps other machine state")},
    {"truncated", [](auto& s, auto& src) { return s.put("f.vkr", cut(src.own, src.own.size() - 10)); },
     [](size_t n) {
         return "it is cut short: it holds " + std::to_string(n - 10) + " bytes, not " + std::to_string(n);
     }},
    {"truncated_inside_the_header", [](auto& s, auto& src) { return s.put("f.vkr", cut(src.own, 20)); },
     fixed("it is cut short: it holds 20 bytes, less than its 52-byte header")},
    {"truncated_inside_the_magic", [](auto& s, auto& src) { return s.put("f.vkr", cut(src.own, 5)); },
     fixed("not a velkarn recording")},
    {"one_byte_too_long", [](auto& s, auto& src) { bytes f = src.own; f.push_back(0); return s.put("f.vkr", f); },
     [](size_t n) {
         return "it is too long: it holds " + std::to_string(n + 1) + " bytes, not " + std::to_string(n);
     }},
    {"flipped_byte_in_a_change", [](auto& s, auto& src) { return s.put("f.vkr", flipped(src.own, FIRST_CHANGE)); },
     fixed("its checksum does not match: the file is damaged")},
    {"flipped_byte_in_the_checksum",
     [](auto& s, auto& src) { return s.put("f.vkr", flipped(src.own, src.own.size() - 1)); },
     fixed("its checksum does not match: the file is damaged")},
    {"frames_out_of_order", [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, SECOND_CHANGE, 19)); },
     fixed("frames out of order: a change at frame 19 line 0 follows one at frame 20 line 0")},
    {"button_byte_out_of_range",
     [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, FIRST_CHANGE + 5, 0x88)); },
     fixed("a button byte out of range: 0x88 at frame 20")},
    {"line_out_of_range", [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, FIRST_CHANGE + 4, 154)); },
     fixed("a change at frame 20 on line 154, past the frame's last line 153")},
    {"change_after_the_end", [](auto& s, auto& src) { return s.put("f.vkr", with_byte(src.own, LAST_CHANGE, 101)); },
     fixed("a change at frame 101, after its end at frame 100")},
    {"battery_save_that_does_not_fit",
     [](auto& s, auto& src) { return s.put("f.vkr", with_battery_byte(src.own)); },
     fixed("its battery save does not fit the cartridge")},
    {"damaged_start_state",
     [](auto& s, auto& src) { return s.put("f.vkr", with_start_state_flipped(src.from_state)); },
     fixed("its start state is refused: its checksum does not match: the file is damaged")},
    {"empty", [](auto& s, auto&) { return s.put("f.vkr", {}); }, fixed("empty file")},
    {"cartridge_image", [](auto&, auto&) { return running_cartridge(); }, fixed("not a velkarn recording")},
    {"folder", [](auto& s, auto&) { std::string p = s.path("f.vkr"); mkdir(p.c_str(), 0755); return p; },
     fixed("Is a directory")},
    {"missing", [](auto& s, auto&) { return s.path("f.vkr"); }, fixed("No such file or directory")},
};

class BadRecording : public ::testing::TestWithParam<bad_recording> {};

TEST_P(BadRecording, IsRefusedWithItsReason) {
    const recording_sources& src = sources();
    ASSERT_FALSE(src.own.empty() || src.from_state.empty() || src.other.empty());
    scratch_folder scratch;
    std::string path = GetParam().make(scratch, src);
    ASSERT_TRUE(boot_state_cartridge(running_cartridge()));
    record_lines(10 * 154, 0);
    bytes before = machine_state();
    CaptureStderr();
    EXPECT_FALSE(replay_open_file(path.c_str()));
    EXPECT_EQ(GetCapturedStderr(),
              "velkarn: cannot replay '" + path + "': " + GetParam().reason(src.own.size()) + "\n");
    EXPECT_TRUE(machine_state() == before) << "the refused recording changed the machine";
}

INSTANTIATE_TEST_SUITE_P(Files, BadRecording, ::testing::ValuesIn(bad_recordings),
                         [](const ::testing::TestParamInfo<bad_recording>& info) { return std::string(info.param.name); });

// The good recordings themselves are taken, so each refusal above is its
// flaw's.
TEST(GoodRecording, IsTaken) {
    const recording_sources& src = sources();
    for (const bytes* file : {&src.own, &src.from_state}) {
        ASSERT_TRUE(boot_state_cartridge(running_cartridge()));
        EXPECT_EQ(replay_open_bytes(file->data(), file->size()), nullptr);
    }
    EXPECT_EQ(replay_frames(), 60u);
}

}  // namespace
