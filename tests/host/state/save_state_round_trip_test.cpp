// A save state gives back the very machine that made it: each of the
// project's cartridges and each public CPU test cartridge runs with buttons
// pressed by a fixed pattern, states are taken at several lines along the
// way, and every frame and the machine at the end are recorded; then, for
// each state, a machine fresh from reset loads it and runs the same lines
// with the same buttons.  Pictures
// and machine state (all memory, registers and controller state) must be
// identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cpu/cpu.h"
#include "host/machine.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "memory/bus.h"
#include "memory/oam_dma.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render.h"

namespace {

constexpr unsigned LINES_PER_FRAME = 154;
// States are taken at these lines since boot: within the first frames,
// while the project's cartridges run their checks, then in the middle of
// the CPU tests' work and late, each in a different part of a frame (the
// visible lines, the vertical blank).  The run ends after LINES_IN_RUN.
constexpr unsigned STATE_LINES[] = {
    77, 1 * LINES_PER_FRAME + 100, 3 * LINES_PER_FRAME + 10, 12 * LINES_PER_FRAME + 144,
    61 * LINES_PER_FRAME + 150, 400 * LINES_PER_FRAME + 77,
};
constexpr unsigned LINES_IN_RUN = 700 * LINES_PER_FRAME;

struct saved_point {
    std::vector<uint8_t> state;
    size_t frames_before;
};

void expect_same_run_from_states(const std::string& path) {
    if (!boot_state_cartridge(path)) return;
    std::vector<saved_point> points;
    std::vector<uint32_t> frames;
    unsigned done = 0;
    for (unsigned line : STATE_LINES) {
        state_recording part = record_lines(line - done, frames.size());
        frames.insert(frames.end(), part.frames.begin(), part.frames.end());
        points.push_back({part.end_state, frames.size()});
        done = line;
    }
    state_recording last = record_lines(LINES_IN_RUN - done, frames.size());
    frames.insert(frames.end(), last.frames.begin(), last.frames.end());

    for (size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE("state taken at line " + std::to_string(STATE_LINES[k]));
        if (!boot_state_cartridge(path)) return;
        ASSERT_EQ(state_load_bytes(points[k].state.data(), points[k].state.size()), nullptr);
        state_recording resumed = record_lines(LINES_IN_RUN - STATE_LINES[k], points[k].frames_before);
        ASSERT_EQ(points[k].frames_before + resumed.frames.size(), frames.size());
        for (size_t frame = 0; frame < resumed.frames.size(); ++frame)
            ASSERT_EQ(resumed.frames[frame], frames[points[k].frames_before + frame])
                << "frame " << points[k].frames_before + frame << " differs";
        EXPECT_TRUE(resumed.end_state == last.end_state) << "the machine differs at the end";
    }
    // The run did something: the machine moved on from the last state.
    EXPECT_FALSE(last.end_state == points.back().state);
}

// A state taken while an OAM DMA copy runs on into the next line, with the
// window's Y condition met and the STAT line held high: the copy goes on
// where it was and the LCD with it.
TEST(LcdAndDmaState, ACopyRunningIntoTheNextLineAndTheStatLineComeBack) {
    auto set_up = [] {
        boot_blank();
        for (unsigned i = 0; i < 0x100; ++i) bus_write8(static_cast<uint16_t>(0xC000 | i), static_cast<uint8_t>(i + 1));
        io_regs[IO_WY] = 3;
        io_regs[IO_STAT] = 0x08;  // mode 0 holds the STAT line at the line's end
        for (unsigned line = 0; line < 6; ++line) scanline_run();
    };
    set_up();
    lcd_line_begin();
    uint32_t boundary;
    do {
        boundary = lcd_boundary();
        if (lcd_next_boundary == 2) {  // in mode 0, 36 cycles before the line ends
            cpu_run(420);
            bus_write8(0xFF46, 0xC0);
        }
        cpu_run(boundary);
    } while (lcd_boundary_reached());
    cpu_regs.cycle_counter -= boundary;
    oam_dma_line_ended(boundary);
    ASSERT_LT(oam_dma_copied, 160u);
    ASSERT_EQ(window_y_reached, 1);
    ASSERT_EQ(lcd_stat_line, 1);
    int32_t first_at = oam_dma_first_at;
    std::vector<uint8_t> state(state_size());
    state_save_bytes(state.data());
    scanline_run();
    scanline_run();
    std::vector<uint8_t> after = machine_state();

    boot_blank();  // the same cartridge, none of that state
    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
    EXPECT_EQ(oam_dma_first_at, first_at);
    EXPECT_EQ(window_y_reached, 1);
    EXPECT_EQ(lcd_stat_line, 1);
    scanline_run();
    scanline_run();
    EXPECT_TRUE(machine_state() == after);
    EXPECT_EQ(oam[159], 160) << "the copy went on to its end";
}

std::vector<std::string> project_cartridges() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(build_path("cartridges"))) {
        std::string ext = entry.path().extension().string();
        if (ext == ".gb" || ext == ".gbc")
            names.push_back(std::filesystem::relative(entry.path(), build_path("cartridges")).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// A state put back into a machine that has gone on drawing with other
// palettes and sprites (BGP, OBP0, OBP1, both colour palette memories and
// OAM written, and a line drawn with them): the frames after it are those
// of the run that made the state, whatever the renderers prepared from what
// they drew last.
class StateIntoARunningMachine : public ::testing::TestWithParam<std::string> {};

TEST_P(StateIntoARunningMachine, DrawsWithTheStatesPalettesAndSprites) {
    const std::string path = build_path("cartridges/" + GetParam());
    if (!boot_state_cartridge(path)) return;
    state_recording before = record_lines(40 * LINES_PER_FRAME + 60, 0);
    size_t frames = before.frames.size();
    state_recording expected = record_lines(3 * LINES_PER_FRAME, frames);

    for (uint16_t address : {IO_BGP, IO_OBP0, IO_OBP1}) io_regs[address] = static_cast<uint8_t>(~io_regs[address]);
    for (palette_which which : {PALETTE_BG, PALETTE_OBJ}) {
        palette_index_write(which, 0x80);
        for (unsigned n = 0; n < 64; ++n) palette_data_write(which, static_cast<uint8_t>(n * 37 + 11));
    }
    for (unsigned i = 0; i < sizeof oam; ++i) oam[i] = static_cast<uint8_t>(i * 13 + 5);
    ASSERT_LT(ly_counter, SCREEN_HEIGHT);
    render_line_dmg();

    ASSERT_EQ(state_load_bytes(before.end_state.data(), before.end_state.size()), nullptr);
    state_recording resumed = record_lines(3 * LINES_PER_FRAME, frames);
    EXPECT_EQ(resumed.frames, expected.frames);
}

INSTANTIATE_TEST_SUITE_P(Cartridges, StateIntoARunningMachine,
                         ::testing::Values("picture/picture.gb", "demo/demo.gbc"), test_name);

class ProjectCartridgeState : public ::testing::TestWithParam<std::string> {};

TEST_P(ProjectCartridgeState, ResumesWithTheSameFramesAndMachine) {
    expect_same_run_from_states(build_path("cartridges/" + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cartridges, ProjectCartridgeState, ::testing::ValuesIn(project_cartridges()), test_name);

class PublicCartridgeState : public ::testing::TestWithParam<std::string> {};

TEST_P(PublicCartridgeState, ResumesWithTheSameFramesAndMachine) {
    PUBLIC_ROM_OR_SKIP(path, GetParam());
    expect_same_run_from_states(path);
}

INSTANTIATE_TEST_SUITE_P(
    Cartridges, PublicCartridgeState,
    ::testing::Values("cpu_instrs/cpu_instrs.gb", "cpu_instrs/individual/01-special.gb",
                      "cpu_instrs/individual/02-interrupts.gb", "cpu_instrs/individual/03-op sp,hl.gb",
                      "cpu_instrs/individual/04-op r,imm.gb", "cpu_instrs/individual/05-op rp.gb",
                      "cpu_instrs/individual/06-ld r,r.gb", "cpu_instrs/individual/07-jr,jp,call,ret,rst.gb",
                      "cpu_instrs/individual/08-misc instrs.gb", "cpu_instrs/individual/09-op r,r.gb",
                      "cpu_instrs/individual/10-bit ops.gb", "cpu_instrs/individual/11-op a,(hl).gb"),
    test_name);

}  // namespace
