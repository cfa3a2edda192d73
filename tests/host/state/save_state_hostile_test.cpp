// Whatever bytes a state holds, once its header and checksum are right it
// never makes the machine read or write outside its buffers: every piece of
// a good state is overwritten with a pattern, the state sealed and loaded
// into each kind of cartridge in both modes, and the machine runs on (the
// suite's sanitizers see any stray access).  The windows, indices and
// shift counts rebuilt from the numbers come out in range.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "host/state/recording_format.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "memory/mbc.h"
#include "memory/oam_dma.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "video/lcd.h"
#include "video/palette.h"

namespace {

constexpr unsigned LINES_PER_FRAME = 154;

struct hostile_case {
    uint8_t type;
    bool colour;
    int fill;  // every byte of the pieces, or -1 for a byte that changes along them
};

uint8_t fill_byte(int fill, size_t at) { return static_cast<uint8_t>(fill >= 0 ? fill : at * 37 + 11); }

bool window_in(const uint8_t* window, const uint8_t* store, size_t store_size, size_t bank_size) {
    return window >= store && window + bank_size <= store + store_size && (window - store) % bank_size == 0;
}

class HostileState : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileState, LoadsIntoRangeAndRuns) {
    std::vector<uint8_t> image = make_image(0x8000, GetParam().type, GetParam().colour);
    image[0x149] = 0x03;
    boot_image(image);
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    record_lines(2 * LINES_PER_FRAME, 0);
    std::vector<uint8_t> state = machine_state();
    for (size_t at = STATE_HEADER_SIZE; at < state.size() - STATE_CHECKSUM_SIZE; ++at)
        state[at] = fill_byte(GetParam().fill, at);
    state_seal(state.data());
    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);

    EXPECT_LE(speed_shift, 1u);
    EXPECT_LE(trace_countdown, 1);
    EXPECT_LT(cpu_regs.cycle_counter, 912u);
    EXPECT_LE(ei_pending, 2);
    EXPECT_LE(tima_reload_state, TIMA_RELOAD_DONE);
    EXPECT_LE(serial_bits_left, 8);
    EXPECT_LT(rtc_subsecond, RTC_TICKS_PER_SECOND);
    EXPECT_LE(lcd_last_mode, 3u);
    EXPECT_LE(cpu_regs.cycle_counter, 912u) << "the cycles past a line's end, within a line";
    EXPECT_LE(ly_counter, 153);
    EXPECT_LE(lcd_next_boundary, 3);
    EXPECT_LE(lcd_line_origin, 912u);
    EXPECT_TRUE(lcd_mode0_at >= 252 && lcd_mode0_at < 456);
    EXPECT_LE(oam_dma_copied, 160);
    EXPECT_LT(bg_palette_index, 64);
    EXPECT_LT(obj_palette_index, 64);
    EXPECT_TRUE(mbc3_clock_selected == 0 || (mbc3_has_clock && mbc3_clock_selected >= 0x08 && mbc3_clock_selected <= 0x0C));
    EXPECT_LE(rtc_current[RTC_S], 0x3F);
    EXPECT_LE(rtc_latched[RTC_DH] & ~0xC1, 0);
    EXPECT_TRUE(window_in(rom_bank_window, rom_image, rom_padded_banks * ROM_BANK_SIZE, ROM_BANK_SIZE));
    EXPECT_TRUE(window_in(vram_bank_window, vram, sizeof vram, VRAM_BANK_SIZE));
    EXPECT_TRUE(window_in(wram_bank_window, wram_banks, sizeof wram_banks, WRAM_BANK_SIZE));
    EXPECT_TRUE(!ext_ram_window || window_in(ext_ram_window, ext_ram, sizeof ext_ram, EXT_RAM_BANK_SIZE));

    record_lines(6 * LINES_PER_FRAME + 33, 0);
    // A second state of what the first one made loads as well.
    std::vector<uint8_t> again = machine_state();
    EXPECT_EQ(state_load_bytes(again.data(), again.size()), nullptr);
    record_lines(LINES_PER_FRAME, 0);
}

std::vector<hostile_case> hostile_cases() {
    // No controller, MBC1, MBC2, MBC3 with and without the clock, MBC5 and
    // MBC5 with rumble.
    static const uint8_t types[] = {0x00, 0x03, 0x06, 0x10, 0x13, 0x1B, 0x1E};
    static const int fills[] = {0x00, 0xFF, 0x80, 0x7F, 0x0A, -1};
    std::vector<hostile_case> cases;
    for (uint8_t type : types)
        for (bool colour : {false, true})
            for (int fill : fills) cases.push_back({type, colour, fill});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Cartridges, HostileState, ::testing::ValuesIn(hostile_cases()),
    [](const ::testing::TestParamInfo<hostile_case>& info) {
        char name[64];
        int fill = info.param.fill;
        std::snprintf(name, sizeof name, "type%02X_%s_%s", info.param.type, info.param.colour ? "cgb" : "dmg",
                      fill < 0 ? "varied" : ("fill" + std::to_string(fill)).c_str());
        return std::string(name);
    });

int64_t clock_now() { return int64_t{1700000000} * RTC_TICKS_PER_SECOND; }

// A state may say the clock was last brought up to any tick: the ends of
// 64 bits, a second begun at the very least of them.  Loaded, the time is
// bounded as a save file's stamp is (taken as now), so that the clock
// trailer a recording then makes of the machine (which subtracts the
// ticks of the second begun) stays within 64 bits, as UBSan checks.
TEST(HostileStateClock, TimesAreBoundedAsTheSaveFilesAre) {
    const int64_t times[] = {INT64_MIN, INT64_MIN + 1, INT64_MAX, clock_now() + int64_t{200} * 36525 * 864 * 32768};
    for (int64_t synced_at : times) {
        rtc_time_source = clock_now;
        boot_image(make_image(0x8000, 0x10, false));
        rtc_synced_at = synced_at;
        rtc_subsecond = 1;
        std::vector<uint8_t> state = machine_state();
        ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
        EXPECT_EQ(rtc_synced_at, clock_now()) << synced_at;
        std::vector<uint8_t> battery(recording_battery_size());
        recording_battery_store(battery.data());
        record_lines(2 * LINES_PER_FRAME, 0);
    }
    // A time within the bound is kept as it is.
    boot_image(make_image(0x8000, 0x10, false));
    rtc_synced_at = clock_now() - 86400 * RTC_TICKS_PER_SECOND;
    std::vector<uint8_t> state = machine_state();
    ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
    EXPECT_EQ(rtc_synced_at, clock_now() - 86400 * RTC_TICKS_PER_SECOND);
}

}  // namespace
