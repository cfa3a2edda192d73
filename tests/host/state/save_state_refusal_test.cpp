// Save states that must not be loaded: of another cartridge, of another
// format version or layout, cut short or too long, with one byte flipped,
// empty, not a state at all, a folder, missing.  Each is refused with its
// reason on standard error, and the machine is exactly as it was, down to
// the last byte of every piece and the picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr unsigned LINES_PER_FRAME = 154;

std::string running_cartridge() { return build_path("cartridges/demo/demo.gbc"); }
std::string other_cartridge() { return build_path("cartridges/picture/picture.gb"); }

// The states the bad files are made from: the running cartridge's own, and
// one of another cartridge.
struct state_sources {
    std::vector<uint8_t> own;
    std::vector<uint8_t> other;
};

using bytes = std::vector<uint8_t>;

bytes with_version(bytes state, uint8_t version) {
    state[STATE_VERSION_OFFSET] = version;
    state_seal(state.data());
    return state;
}

bytes with_layout_changed(bytes state) {
    state[STATE_VERSION_OFFSET + 4] ^= 0x40;
    state_seal(state.data());
    return state;
}

bytes flipped(bytes state, size_t at) {
    state[at] ^= 0x01;
    return state;
}

bytes cut(bytes state, size_t keep) {
    state.resize(keep);
    return state;
}

bytes grown(bytes state) {
    state.push_back(0);
    return state;
}

struct bad_state {
    const char* name;
    // Puts the bad file into the folder and returns its path.
    std::function<std::string(const scratch_folder&, const state_sources&)> make;
    // The reason, given the size of a good state.
    std::function<std::string(size_t)> reason;
};

std::string fixed(const char* text, size_t) { return text; }

const bad_state bad_states[] = {
    {"other_cartridge", [](auto& s, auto& src) { return s.put("f.state", src.other); },
     [](size_t n) { return fixed("it belongs to another cartridge", n); }},
    {"older_version", [](auto& s, auto& src) { return s.put("f.state", with_version(src.own, 5)); },
     [](size_t n) { return fixed("format version 5, this velkarn reads version 6", n); }},
    {"newer_version", [](auto& s, auto& src) { return s.put("f.state", with_version(src.own, 7)); },
     [](size_t n) { return fixed("format version 7, this velkarn reads version 6", n); }},
    {"other_layout", [](auto& s, auto& src) { return s.put("f.state", with_layout_changed(src.own)); },
     [](size_t n) { return fixed("it was made by a velkarn that keeps other machine state", n); }},
    {"cut_short", [](auto& s, auto& src) { return s.put("f.state", cut(src.own, src.own.size() - 1000)); },
     [](size_t n) { return "it holds " + std::to_string(n - 1000) + " bytes, not " + std::to_string(n); }},
    {"cut_inside_the_header", [](auto& s, auto& src) { return s.put("f.state", cut(src.own, 10)); },
     [](size_t n) { return fixed("not a velkarn save state", n); }},
    {"one_byte_too_long", [](auto& s, auto& src) { return s.put("f.state", grown(src.own)); },
     [](size_t n) { return "it holds " + std::to_string(n + 1) + " bytes, not " + std::to_string(n); }},
    {"flipped_byte_in_the_machine", [](auto& s, auto& src) { return s.put("f.state", flipped(src.own, src.own.size() / 2)); },
     [](size_t n) { return fixed("its checksum does not match: the file is damaged", n); }},
    {"flipped_byte_in_the_checksum", [](auto& s, auto& src) { return s.put("f.state", flipped(src.own, src.own.size() - 1)); },
     [](size_t n) { return fixed("its checksum does not match: the file is damaged", n); }},
    {"flipped_byte_in_the_magic", [](auto& s, auto& src) { return s.put("f.state", flipped(src.own, 0)); },
     [](size_t n) { return fixed("not a velkarn save state", n); }},
    {"empty", [](auto& s, auto&) { return s.put("f.state", {}); },
     [](size_t n) { return fixed("empty file", n); }},
    {"cartridge_image", [](auto&, auto&) { return running_cartridge(); },
     [](size_t n) { return fixed("not a velkarn save state", n); }},
    {"folder", [](auto& s, auto&) { std::string p = s.path("f.state"); mkdir(p.c_str(), 0755); return p; },
     [](size_t n) { return fixed("Is a directory", n); }},
    {"missing", [](auto& s, auto&) { return s.path("f.state"); },
     [](size_t n) { return fixed("No such file or directory", n); }},
};

class BadState : public ::testing::TestWithParam<bad_state> {};

TEST_P(BadState, IsRefusedAndTheMachineGoesOnUntouched) {
    state_sources sources;
    ASSERT_TRUE(boot_state_cartridge(other_cartridge()));
    record_lines(40 * LINES_PER_FRAME, 0);
    sources.other = machine_state();
    ASSERT_TRUE(boot_state_cartridge(running_cartridge()));
    record_lines(60 * LINES_PER_FRAME, 0);
    sources.own = machine_state();
    record_lines(35 * LINES_PER_FRAME + 20, 60);  // the game moves on from its own state

    scratch_folder scratch;
    std::string path = GetParam().make(scratch, sources);
    bytes before = machine_state();
    ASSERT_FALSE(before == sources.own);
    CaptureStderr();
    EXPECT_FALSE(state_load_file(path.c_str()));
    EXPECT_EQ(GetCapturedStderr(),
              "velkarn: cannot load state '" + path + "': " + GetParam().reason(sources.own.size()) + "\n");
    EXPECT_TRUE(machine_state() == before) << "the refused state changed the machine";
}

INSTANTIATE_TEST_SUITE_P(Files, BadState, ::testing::ValuesIn(bad_states),
                         [](const ::testing::TestParamInfo<bad_state>& info) { return std::string(info.param.name); });

// The cartridge is named by its contents, not only its size: an image that
// differs in its last byte has states of its own.
TEST(BadState, OfAnImageOneByteApartIsRefused) {
    std::vector<uint8_t> image = make_image(0x8000, 0x01);
    boot_image(image);
    bytes state = machine_state();
    image.back() ^= 0x01;
    boot_image(image);
    bytes before = machine_state();
    EXPECT_STREQ(state_load_bytes(state.data(), state.size()), "it belongs to another cartridge");
    EXPECT_TRUE(machine_state() == before);
}

// The good state itself loads, so each refusal above is its flaw's.
TEST(GoodState, LoadsFromItsFile) {
    ASSERT_TRUE(boot_state_cartridge(running_cartridge()));
    record_lines(60 * LINES_PER_FRAME, 0);
    bytes state = machine_state();
    record_lines(35 * LINES_PER_FRAME + 20, 60);
    scratch_folder scratch;
    std::string path = scratch.put("f.state", state);
    CaptureStderr();
    EXPECT_TRUE(state_load_file(path.c_str()));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(machine_state() == state);
}

}  // namespace
