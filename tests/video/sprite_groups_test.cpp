// The renderer keeps what it works out from OAM from one frame to the next:
// the entries each line scans, scanned again only when some entry's Y
// changed, and one group of sprites (painting order, setups, fetch times)
// for each run of lines that scan the same entries, carried into the next
// build of the table when none of its entries changed.  Sprites moving as
// games move them, a pixel a frame sideways or up and down, flipped,
// switched between heights, put off screen and back, or written with the
// values they hold, must be drawn as the model draws them and make each
// line's drawing as long as the same frame worked out with nothing kept.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "memory/rom.h"
#include "video/render_model.h"
#include "video/render_tiles.h"
#include "video/video_fixture.h"

namespace {

struct moving_scene {
    std::mt19937 random;
    explicit moving_scene(unsigned seed) : random(seed) {}
    unsigned below(unsigned n) { return static_cast<unsigned>(random() % n); }
    uint8_t byte() { return static_cast<uint8_t>(random()); }
    // A pixel either way.
    uint8_t nudged(uint8_t value) { return static_cast<uint8_t>(value + (below(2) ? 1 : 255)); }

    void tiles() {
        for (unsigned bank = 0; bank < 2; ++bank)
            for (unsigned at = 0; at < 0x1000; ++at) vram_store(bank * VRAM_BANK_SIZE + at, byte());
    }
    // Bands of sprites side by side, some entries crossing two bands, so
    // that runs of lines scan the same entries and some lines more than ten.
    void sprites() {
        for (unsigned entry = 0; entry < 40; ++entry)
            put_sprite(entry, static_cast<uint8_t>(16 + 20 * (entry / 8) + below(6)),
                       static_cast<uint8_t>(below(9) == 0 ? 0 : 4 + 18 * (entry % 8) + below(8)), byte(), byte());
    }
    // What a game changes between two frames.
    void between_frames() {
        switch (below(8)) {
        case 0:  // every sprite a pixel sideways
        case 1:
            for (unsigned entry = 0; entry < 40; ++entry) oam[4 * entry + 1] = nudged(oam[4 * entry + 1]);
            break;
        case 2:  // some a pixel up or down
            for (unsigned entry = below(40); entry < 40; entry += 1 + below(6)) oam[4 * entry] = nudged(oam[4 * entry]);
            break;
        case 3:  // one off screen at X = 0 or X = 168, or back on
            oam[4 * below(40) + 1] = below(3) == 0 ? 0 : below(2) ? 168 : static_cast<uint8_t>(8 + below(160));
            break;
        case 4:  // the bank, OBP1, a flip or the priority
            oam[4 * below(40) + 3] ^= static_cast<uint8_t>(1u << (3 + below(5)));
            break;
        case 5: oam[4 * below(40) + 2] = byte(); break;
        case 6: io_regs[IO_LCDC] ^= 0x04; break;  // the other height
        default: io_regs[IO_SCX] = byte(); break;
        }
        oam_changed();  // also where nothing changed
    }
};

// A frame's lines drawn from its top, each timed into extra and, with
// check, drawn as the model draws it.
void draw_frame(unsigned (&extra)[SCREEN_HEIGHT], bool check, const std::string& where) {
    window_line_counter = 0;
    for (unsigned ly = 0; ly < SCREEN_HEIGHT; ++ly) {
        at_line(static_cast<uint8_t>(ly));
        extra[ly] = render_mode3_extra();
        model_line expected = model_draw_line();
        render_line_dmg();
        for (int x = 0; check && x < SCREEN_WIDTH; ++x)
            ASSERT_EQ(frame_buffer[ly * SCREEN_WIDTH + x], expected.pixels[x])
                << where << " line " << ly << " column " << x;
    }
}

// Every line of the frame drawn as the model draws it, and the length of
// its drawing, first with what the renderer kept from the frame before,
// then for each line with nothing kept.  The frame is then drawn once more
// from nothing kept, so that the next one starts from what a frame leaves.
void expect_frame(const std::string& where) {
    unsigned kept[SCREEN_HEIGHT], again[SCREEN_HEIGHT];
    draw_frame(kept, true, where);
    for (unsigned ly = 0; ly < SCREEN_HEIGHT; ++ly) {
        at_line(static_cast<uint8_t>(ly));
        render_forget_kept();
        ASSERT_EQ(kept[ly], render_mode3_extra()) << where << " line " << ly;
    }
    render_forget_kept();
    draw_frame(again, false, where);
}

TEST(SpritesKeptFromFrameToFrame, DrawAndTimeEachLineAsWorkedOutAfresh) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        moving_scene s(seed);
        bool colour = seed % 2 == 0;
        if (colour) boot_colour_video();
        else boot_video(false);
        io_regs[IO_BGP] = 0xE4;
        io_regs[IO_OBP0] = 0xD2;
        io_regs[IO_OBP1] = 0x1B;
        s.tiles();
        s.sprites();
        // Background and sprites, 8 x 16 in half the scenes, the window
        // from column 53 on the lower half of the screen.
        io_regs[IO_LCDC] = static_cast<uint8_t>(0xF3 | (seed % 4 < 2 ? 0x04 : 0));
        io_regs[IO_WX] = 60;
        io_regs[IO_WY] = 72;
        oam_changed();
        for (unsigned frame = 0; frame < 40; ++frame) {
            expect_frame("seed " + std::to_string(seed) + (colour ? " (colour)" : " (monochrome)") + " frame " +
                         std::to_string(frame));
            if (::testing::Test::HasFatalFailure()) return;
            s.between_frames();
        }
    }
}

// The entries the OAM scan takes for a line, as the console takes them:
// the first ten in OAM order whose rows cross it.
uint64_t first_ten_crossing(unsigned ly, unsigned height) {
    uint64_t taken = 0;
    for (unsigned entry = 0, count = 0; entry < 40 && count < 10; ++entry) {
        int top = oam[4 * entry] - 16;
        if (static_cast<int>(ly) < top || static_cast<int>(ly) >= top + static_cast<int>(height)) continue;
        taken |= uint64_t{1} << entry;
        ++count;
    }
    return taken;
}

// The table moves only the entries whose Y changed from the lines they
// crossed to those they cross now, and scans again a line crossed by more
// than ten: a few entries moved up or down by any amount, with most of
// OAM piled on the same lines, leave each line scanning the first ten
// that cross it, for both heights.
TEST(SpritesKeptFromFrameToFrame, EntriesMovedInYLeaveEachLineScanningItsFirstTen) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        moving_scene s(seed);
        boot_video(false);
        for (unsigned entry = 0; entry < 40; ++entry)
            put_sprite(entry, static_cast<uint8_t>(30 + s.below(40)), static_cast<uint8_t>(s.below(176)), 0);
        oam_changed();
        for (unsigned frame = 0; frame < 60; ++frame) {
            for (unsigned moved = 1 + s.below(14); moved-- > 0;) {
                uint8_t& y = oam[4 * s.below(40)];
                y = static_cast<uint8_t>(s.below(4) == 0 ? s.byte() : y + s.below(9) - 4);
            }
            oam_changed();
            for (bool tall : {false, true})
                for (unsigned ly = 0; ly < SCREEN_HEIGHT; ++ly) {
                    at_line(static_cast<uint8_t>(ly));
                    ASSERT_EQ(sprites_scanned(tall), first_ten_crossing(ly, tall ? 16 : 8))
                        << "seed " << seed << " frame " << frame << " line " << ly << (tall ? " (8 x 16)" : " (8 x 8)");
                }
        }
    }
}

}  // namespace
