// The renderers' shortcuts against the pixel-by-pixel model
// (render_model.h): whole lines drawn without a clear, rows of one
// attribute, repeated tiles, tiles cut by the screen's edges, blank tile
// rows, the two background passes drawn as one, windows from column 0,
// passes called on their own, and lines kept from the frame before drawn
// again after each change of what they show or of what covered them.  Each scene is drawn line by
// line and every line compared with the model's, in both modes where both apply; seeded
// random scenes, with registers, OAM, VRAM and palettes changed between
// lines, cover the combinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/state/save_state.h"
#include "memory/rom.h"
#include "video/palette.h"
#include "video/render_model.h"
#include "video/video_fixture.h"

namespace {

// Offsets from the start of VRAM, not CPU addresses: 0x9800 - 0x8000 = 0x1800. The bus writes
// further down use CPU addresses instead, adding 0x8000 to what tile_at gives.
constexpr unsigned MAP_9800 = 0x1800;
constexpr unsigned MAP_9C00 = 0x1C00;

// Where line ly of the frame buffer first differs from the model, or "".
std::string compare_with_model(uint8_t ly) {
    // Both renderers draw the line that ly_counter names, so it has to be placed before either
    // runs. The model's line comes back by value and stays apart from the frame buffer, which
    // render_line_dmg then paints. The tests call render_line_dmg in colour mode too.
    at_line(ly);
    model_line expected = model_draw_line();
    render_line_dmg();
    const uint16_t* drawn = frame_buffer + ly * SCREEN_WIDTH;
    for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (drawn[x] != expected.pixels[x]) {
            // Only the first differing column is reported. The values are the raw 16-bit pixels,
            // printed in decimal.
            std::ostringstream where;
            where << "line " << int(ly) << " column " << x << ": drawn " << drawn[x] << ", model " << expected.pixels[x];
            return where.str();
        }
    return "";
}

// A frame from its top, the window's line counter at 0 as each frame begins.
void expect_frame_as_model(const std::string& scene) {
    window_line_counter = 0;
    for (unsigned ly = 0; ly < SCREEN_HEIGHT; ++ly) {
        std::string difference = compare_with_model(static_cast<uint8_t>(ly));
        ASSERT_EQ(difference, "") << scene;
    }
}

// Tiles the scenes draw with: 0 blank, 1 "12300000" over "00000003" rows
// (differs flipped either way), 2 solid colour 2, 3 a checker; in bank 1
// tile 1 is "22221111" throughout.
void put_scene_tiles() {
    put_tile(tile_at(0), std::string(64, '0'));
    // 8 + 48 + 8 digits make the 64 pixels of a tile. Only the first and last rows hold colour,
    // and neither row reads the same mirrored, so a missed flip in either direction moves pixels.
    put_tile(tile_at(1), "12300000" + std::string(48, '0') + "00000003");
    put_tile_rows(tile_at(2), "22222222");
    // The adjacent literals join into one string of 64 digits. Each holds two rows, the second the
    // inverse of the first.
    put_tile(tile_at(3), "0303030330303030" "0303030330303030" "0303030330303030" "0303030330303030");
    put_tile_rows(tile_at(1), "22221111", 1);
    // The signed area sees tile 0 at 0x9000 and tile 0x81 at 0x8810.
    put_tile_rows(0x1000, "11111111");
    // With signed numbers, tile 0x81 is -127, and 0x9000 - 127 * 16 = 0x8810. With unsigned
    // numbers 0x81 * 16 = 0x0810 is the same place, so this tile looks alike in both areas.
    put_tile_rows(0x0810, "32100123");
}

// Every row of a map: column c holds tile(c) with attributes(c).
void fill_map(unsigned map, const std::function<uint8_t(unsigned)>& tile,
              const std::function<uint8_t(unsigned)>& attributes) {
    for (unsigned row = 0; row < 32; ++row)
        for (unsigned column = 0; column < 32; ++column) put_map(map, row, column, tile(column), attributes(column));
}

// One picture to check. set_up runs after the boot, the monochrome palettes and the scene tiles,
// so it may overwrite any of them; a register it leaves alone keeps the value from before.
struct scene {
    const char* name;
    bool colour_only;
    std::function<void()> set_up;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const scene& s, std::ostream* out) { *out << s.name; }

class RenderPaths : public ::testing::TestWithParam<scene> {};

TEST_P(RenderPaths, DrawEveryLineAsTheModel) {
    const scene& s = GetParam();
    for (bool colour : {false, true}) {
        // Scenes that turn on attributes such as bank, flip or tile priority run in colour mode
        // only; the others run twice, monochrome first.
        if (s.colour_only && !colour) continue;
        if (colour) boot_colour_video();
        else boot_video(false);
        // Two bits a colour, colour 0 lowest. 0xE4 maps each number to itself, 0xD2 maps 0, 1, 2,
        // 3 to 2, 0, 1, 3, and 0x1B reverses them. All three differ, so a pixel taken through the
        // wrong palette shows.
        io_regs[IO_BGP] = 0xE4;
        io_regs[IO_OBP0] = 0xD2;
        io_regs[IO_OBP1] = 0x1B;
        put_scene_tiles();
        s.set_up();
        expect_frame_as_model(std::string(s.name) + (colour ? " (colour)" : " (monochrome)"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RenderPaths,
    ::testing::Values(
        scene{"one tile repeated, scrolled by a part of a tile", false,
              [] {
                  fill_map(MAP_9800, [](unsigned) { return 1; }, [](unsigned) { return 0x03; });
                  io_regs[IO_SCX] = 3;
                  io_regs[IO_SCY] = 5;
                  io_regs[IO_LCDC] = 0x91;
              }},
        scene{"runs of tiles, blank ones among them, signed tile area", false,
              [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 7 < 3 ? 0x81 : c % 7 == 3 ? 0x00 : 0x02; },
                           [](unsigned) { return 0x00; });
                  io_regs[IO_SCX] = 250;
                  io_regs[IO_LCDC] = 0x81;
              }},
        scene{"the same tile with other palettes, flips and banks side by side", true,
              [] {
                  fill_map(MAP_9800, [](unsigned) { return 1; },
                           [](unsigned c) { return static_cast<uint8_t>((c / 2) % 2 ? 0x60 | (c % 8) : 0x08 | (c % 3)); });
                  io_regs[IO_SCX] = 12;
                  io_regs[IO_LCDC] = 0x91;
              }},
        scene{"sprites behind the background, cut by the right edge", false,
              [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 3 == 0 ? 3 : 0; }, [](unsigned) { return 0x00; });
                  for (unsigned entry = 0; entry < 10; ++entry)
                      put_sprite(entry, static_cast<uint8_t>(16 + 11 * entry), static_cast<uint8_t>(159 + entry), 2,
                                 entry % 2 ? 0x80 : 0x90);
                  put_sprite(10, 40, 30, 1, 0x80);
                  put_sprite(11, 44, 34, 3, 0x00);
                  io_regs[IO_SCX] = 5;
                  io_regs[IO_LCDC] = 0x93;
              }},
        scene{"sprites behind the background cut by the right edge, over a window near it", false,
              [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 2 ? 3 : 0; }, [](unsigned) { return 0x00; });
                  fill_map(MAP_9C00, [](unsigned) { return 0; }, [](unsigned) { return 0x00; });
                  for (unsigned entry = 0; entry < 10; ++entry)
                      put_sprite(entry, static_cast<uint8_t>(16 + 12 * entry), static_cast<uint8_t>(158 + entry), 2,
                                 0x80);
                  io_regs[IO_SCX] = 4;
                  io_regs[IO_WX] = 7 + 155;
                  io_regs[IO_WY] = 0;
                  io_regs[IO_LCDC] = 0xF3;
              }},
        scene{"high tiles with sprites behind and none in front", true,
              [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 4; },
                           [](unsigned c) { return static_cast<uint8_t>(c % 3 == 0 ? 0x81 : 0x02); });
                  for (unsigned entry = 0; entry < 8; ++entry)
                      put_sprite(entry, static_cast<uint8_t>(20 + 15 * entry), static_cast<uint8_t>(8 + 19 * entry), 2,
                                 0x80 | entry);
                  io_regs[IO_LCDC] = 0x93;
              }},
        scene{"high tiles with sprites in front and a window", true,
              [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 4; },
                           [](unsigned c) { return static_cast<uint8_t>(c % 3 == 0 ? 0x81 : 0x02); });
                  fill_map(MAP_9C00, [](unsigned c) { return (c + 1) % 4; },
                           [](unsigned c) { return static_cast<uint8_t>(c % 5 == 0 ? 0x84 : 0x05); });
                  for (unsigned entry = 0; entry < 8; ++entry)
                      put_sprite(entry, static_cast<uint8_t>(20 + 15 * entry), static_cast<uint8_t>(8 + 19 * entry), 2,
                                 entry % 2 ? 0x80 : 0x01);
                  io_regs[IO_WX] = 40;
                  io_regs[IO_WY] = 30;
                  io_regs[IO_LCDC] = 0xF3;
              }},
        scene{"every tile of the row high, nothing else", true,
              [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 4; }, [](unsigned) { return 0x86; });
                  io_regs[IO_LCDC] = 0x91;
              }},
        scene{"a window from column 0 over the whole line", false,
              [] {
                  fill_map(MAP_9800, [](unsigned) { return 2; }, [](unsigned) { return 0x00; });
                  fill_map(MAP_9C00, [](unsigned c) { return c % 2 ? 1 : 0; }, [](unsigned) { return 0x04; });
                  io_regs[IO_WX] = 3;
                  io_regs[IO_WY] = 0;
                  io_regs[IO_LCDC] = 0xF1;
              }},
        scene{"a window with high and low tiles from column 0", true,
              [] {
                  fill_map(MAP_9C00, [](unsigned c) { return c % 4; },
                           [](unsigned c) { return static_cast<uint8_t>(c % 2 ? 0x83 : 0x01); });
                  put_sprite(0, 30, 50, 3, 0x02);
                  io_regs[IO_WX] = 7;
                  io_regs[IO_WY] = 10;
                  io_regs[IO_LCDC] = 0xF3;
              }},
        scene{"the background off under a window part of the way", false,
              [] {
                  fill_map(MAP_9C00, [](unsigned c) { return c % 4; }, [](unsigned) { return 0x00; });
                  io_regs[IO_WX] = 7 + 60;
                  io_regs[IO_WY] = 20;
                  io_regs[IO_LCDC] = 0xE0;
              }},
        scene{"the display off", false,
              [] {
                  fill_map(MAP_9800, [](unsigned) { return 2; }, [](unsigned) { return 0x00; });
                  put_sprite(0, 30, 50, 2);
                  io_regs[IO_LCDC] = 0x13;
              }},
        scene{"tall sprites over a scrolled background, LCDC bit 0 clear", false, [] {
                  fill_map(MAP_9800, [](unsigned c) { return c % 4; }, [](unsigned c) { return static_cast<uint8_t>(0x80 | c % 8); });
                  for (unsigned entry = 0; entry < 20; ++entry)
                      put_sprite(entry, static_cast<uint8_t>(10 + 7 * entry), static_cast<uint8_t>(3 + 9 * entry),
                                 static_cast<uint8_t>(entry % 4), static_cast<uint8_t>(entry * 0x1D));
                  io_regs[IO_SCX] = 77;
                  io_regs[IO_SCY] = 200;
                  io_regs[IO_LCDC] = 0x96;
              }}),
    [](const ::testing::TestParamInfo<scene>& info) { return "scene_" + std::to_string(info.index); });

// ---- Lines kept from the frame before ------------------------------------

// A byte written as the CPU writes it, to bank `bank` of VRAM (VBK).
void bus_vram_write(unsigned bank, uint16_t address, uint8_t value) {
    // write_vram goes to whichever bank is placed, so the bank is chosen first and bank 0 put back
    // afterwards; later writes rely on finding it there.
    vram_window_place(bank);
    write_vram(address, value);
    vram_window_place(0);
}

// A copy, so it outlives the next frame drawn into the buffer. The two pointers are taken as an
// iterator range.
std::vector<uint16_t> whole_frame() { return {frame_buffer, frame_buffer + SCREEN_WIDTH * SCREEN_HEIGHT}; }

// Each change alters the picture: a frame drawn after it matches the model,
// not the frame before it, whichever of what the background is made from
// it changed.
struct kept_change {
    const char* name;
    bool colour;
    uint8_t lcdc;
    std::function<void()> change;
    uint8_t wx = 0;  // with the window on: where it starts
};

void PrintTo(const kept_change& c, std::ostream* out) { *out << c.name; }

class KeptBackground : public ::testing::TestWithParam<kept_change> {};

TEST_P(KeptBackground, FollowsEveryChangeOfWhatItShows) {
    const kept_change& c = GetParam();
    if (c.colour) boot_colour_video();
    else boot_video(false);
    io_regs[IO_BGP] = 0xE4;
    put_scene_tiles();
    // Tiles 0-3 across both maps, the same in both areas' first tiles;
    // attributes with palettes, flips and bank 1 in colour mode.
    put_tile_rows(0x1000 + tile_at(2), "12121212");
    fill_map(MAP_9800, [](unsigned col) { return col % 4; },
             [](unsigned col) { return static_cast<uint8_t>(col % 4 == 1 ? 0x08 | col % 8 : col % 8); });
    fill_map(MAP_9C00, [](unsigned col) { return (col + 2) % 4; }, [](unsigned col) { return static_cast<uint8_t>(col % 3); });
    io_regs[IO_SCX] = 3;
    io_regs[IO_WX] = c.wx;
    io_regs[IO_LCDC] = c.lcdc;
    expect_frame_as_model(std::string(c.name) + ": before");
    expect_frame_as_model(std::string(c.name) + ": again, unchanged");
    std::vector<uint16_t> before = whole_frame();
    c.change();
    expect_frame_as_model(std::string(c.name) + ": after");
    EXPECT_NE(whole_frame(), before) << c.name << ": the change shows nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeptBackground,
    ::testing::Values(
        kept_change{"a row of a shown tile", false, 0x91, [] { bus_vram_write(0, 0x8000 + tile_at(2) + 6, 0x0F); }},
        kept_change{"a tile in the signed area", false, 0x81, [] { bus_vram_write(0, 0x9020 + 4, 0xF0); }},
        kept_change{"a map entry", false, 0x91, [] { bus_vram_write(0, 0x9800 + 32 * 3 + 5, 3); }},
        kept_change{"an entry of the other map", false, 0x99, [] { bus_vram_write(0, 0x9C00 + 32 * 9 + 10, 1); }},
        kept_change{"BGP", false, 0x91, [] { io_regs[IO_BGP] = 0x1B; }},
        kept_change{"the tile area", false, 0x91, [] { io_regs[IO_LCDC] = 0x81; }},
        kept_change{"the map", false, 0x91, [] { io_regs[IO_LCDC] = 0x99; }},
        kept_change{"SCY", false, 0x91, [] { io_regs[IO_SCY] = 4; }},
        kept_change{"SCX by a whole tile", false, 0x91, [] { io_regs[IO_SCX] = 11; }},
        kept_change{"SCX by a pixel", true, 0x91, [] { io_regs[IO_SCX] = 4; }},
        kept_change{"an attribute", true, 0x91, [] { bus_vram_write(1, 0x9800 + 32 * 2 + 6, 0x25); }},
        kept_change{"a tile row in bank 1", true, 0x91, [] { bus_vram_write(1, 0x8000 + tile_at(1) + 8, 0x3C); }},
        // With LCDC 0xF1 (WX and WY 0) the window covers every line, from
        // the map at 0x9C00 (0xB1: at 0x9800).
        kept_change{"a row of a tile the window shows", false, 0xF1, [] { bus_vram_write(0, 0x8000 + tile_at(3) + 4, 0x0F); }},
        kept_change{"an entry of the window's map", false, 0xF1, [] { bus_vram_write(0, 0x9C00 + 32 * 4 + 2, 1); }},
        kept_change{"the window's map", false, 0xF1, [] { io_regs[IO_LCDC] = 0xB1; }},
        kept_change{"WX", false, 0xF1, [] { io_regs[IO_WX] = 7 + 44; }},
        kept_change{"an attribute of the window's map", true, 0xF1, [] { bus_vram_write(1, 0x9C00 + 32 * 5 + 3, 0x2E); }},
        // The window from column 80, the background left of it: a line
        // made of both follows a change to either one's map.
        kept_change{"an entry of the window's map beside the background", false, 0xF1,
                    [] { bus_vram_write(0, 0x9C00 + 32 * 4 + 2, 1); }, 7 + 80},
        kept_change{"an attribute of the window's map beside the background", true, 0xF1,
                    [] { bus_vram_write(1, 0x9C00 + 32 * 5 + 3, 0x2E); }, 7 + 80},
        kept_change{"an entry of the background's map beside the window", false, 0xF1,
                    [] { bus_vram_write(0, 0x9800 + 32 * 3 + 2, 3); }, 7 + 80},
        // A frame without the window copies the background over the whole
        // line; the window's copy there must not be taken as standing when
        // the window comes back at the same place, its strip unchanged.
        kept_change{"the window off for a frame, then back beside the background scrolled", false, 0xF1,
                    [] {
                        io_regs[IO_LCDC] = 0xD1;
                        expect_frame_as_model("with the window off");
                        io_regs[IO_LCDC] = 0xF1;
                        io_regs[IO_SCX] = 11;
                    },
                    7 + 80},
        kept_change{"a background colour", true, 0x91,
                    [] {
                        palette_index_write(PALETTE_BG, 4 * 2 + 2);
                        palette_data_write(PALETTE_BG, 0x1F);
                    }},
        kept_change{"a state put back", true, 0x91, [] {
                        std::vector<uint8_t> state(state_size());
                        state_save_bytes(state.data());
                        // Drawn with a tile changed, then the state from before it.
                        bus_vram_write(0, 0x8000 + tile_at(3) + 2, 0xFF);
                        expect_frame_as_model("with the tile changed");
                        std::vector<uint16_t> changed = whole_frame();
                        ASSERT_EQ(state_load_bytes(state.data(), state.size()), nullptr);
                        expect_frame_as_model("put back");
                        ASSERT_NE(whole_frame(), changed);
                        bus_vram_write(0, 0x8000 + tile_at(3) + 2, 0xFF);
                    }}),
    [](const ::testing::TestParamInfo<kept_change>& info) { return "change_" + std::to_string(info.index); });

// A line drawn again from its kept strip the same way is left as the frame
// buffer holds it.  Where something else painted it in between (a sprite,
// the window, a blank screen, a picture put back), the background shows
// again once that is gone.
struct covering_case {
    // cover puts something over the background and uncover takes it away again. Where cover writes
    // the frame buffer directly, cover_drawn is false: the model would draw the background there,
    // and a comparison would fail.
    const char* name;
    std::function<void()> cover, uncover;
    bool cover_drawn;  // the covered frame is drawn, not only written
};

void PrintTo(const covering_case& c, std::ostream* out) { *out << c.name; }

class KeptLine : public ::testing::TestWithParam<covering_case> {};

TEST_P(KeptLine, ShowsTheBackgroundAgainOnceWhatCoveredItIsGone) {
    const covering_case& c = GetParam();
    boot_video(false);
    io_regs[IO_BGP] = io_regs[IO_OBP0] = 0xE4;
    put_scene_tiles();
    fill_map(MAP_9800, [](unsigned col) { return col % 4; }, [](unsigned) { return 0; });
    fill_map(MAP_9C00, [](unsigned) { return 2; }, [](unsigned) { return 0; });
    io_regs[IO_SCX] = 3;
    io_regs[IO_LCDC] = 0x93;  // background and sprites, no window
    expect_frame_as_model(std::string(c.name) + ": before");
    expect_frame_as_model(std::string(c.name) + ": again, unchanged");
    // This picture is the reference for both ends: the covered frame must differ from it and the
    // uncovered one must equal it.
    std::vector<uint16_t> before = whole_frame();
    c.cover();
    if (c.cover_drawn) expect_frame_as_model(std::string(c.name) + ": covered");
    // Makes sure the cover did change pixels; without that, finding the old picture at the end
    // would say nothing.
    EXPECT_NE(whole_frame(), before) << c.name << ": the cover shows nothing";
    c.uncover();
    expect_frame_as_model(std::string(c.name) + ": uncovered");
    EXPECT_EQ(whole_frame(), before) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Covers, KeptLine,
    ::testing::Values(
        covering_case{"a sprite", [] { put_sprite(0, 16 + 20, 8 + 40, 2); }, [] { put_sprite(0, 0, 0, 2); }, true},
        covering_case{"the window from its middle",
                      [] {
                          io_regs[IO_WY] = 10;
                          // Starts at column 80, so the left half of each line from 10 on remains
                          // background.
                          io_regs[IO_WX] = 7 + 80;
                          io_regs[IO_LCDC] |= 0x20;
                      },
                      [] { io_regs[IO_LCDC] &= static_cast<uint8_t>(~0x20); }, true},
        covering_case{"the window from column 0",
                      [] {
                          // Uncovered by WX alone: 167 - 7 = 160 is the first column past the
                          // right edge, so the window leaves the screen with its enable bit still
                          // set.
                          io_regs[IO_WY] = 0;
                          io_regs[IO_WX] = 7;
                          io_regs[IO_LCDC] |= 0x20;
                      },
                      [] { io_regs[IO_WX] = 167; }, true},
        covering_case{"a blank screen", [] { render_blank_frame(); }, [] {}, false},
        covering_case{"a picture put back",
                      [] {
                          std::fill(frame_buffer, frame_buffer + SCREEN_WIDTH * SCREEN_HEIGHT, uint16_t{0x1234});
                          // The fill goes behind the renderer's back. Without this call, a line
                          // judged unchanged could be left as the buffer holds it, showing 0x1234.
                          render_frame_replaced();
                      },
                      [] {}, false}),
    [](const ::testing::TestParamInfo<covering_case>& info) { return "cover_" + std::to_string(info.index); });

// ---- Random scenes ------------------------------------------------------

struct random_scene {
    // Every choice of a scene comes from this one generator, so the seed in a failure message
    // replays the scene in the same build. Adding, removing or reordering a draw changes
    // everything drawn after it.
    std::mt19937 random;
    explicit random_scene(unsigned seed) : random(seed) {}
    // n must not be 0. The result is 0 to n - 1.
    unsigned below(unsigned n) { return static_cast<unsigned>(random() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    uint8_t byte() { return static_cast<uint8_t>(random()); }

    // Tile rows blank, solid or random, so that blank rows and repeats are
    // common; map rows of one attribute, of a few, or of any.
    void vram_contents() {
        for (unsigned bank = 0; bank < 2; ++bank)
            for (unsigned tile = 0; tile < 384; ++tile) {
                unsigned kind = below(4);
                for (unsigned row = 0; row < 8; ++row) {
                    unsigned at = bank * VRAM_BANK_SIZE + tile * 16 + row * 2;
                    bool blank = kind == 0 || (kind == 1 && chance(50));
                    vram_store(at, blank ? 0 : kind == 2 ? 0xFF : byte());
                    vram_store(at + 1, blank ? 0 : byte());
                }
            }
        unsigned tiles = 1 + below(256);
        for (unsigned map = MAP_9800; map <= MAP_9C00; map += 0x400)
            for (unsigned row = 0; row < 32; ++row) {
                unsigned kind = below(4);
                uint8_t shared = byte();
                for (unsigned column = 0; column < 32; ++column) {
                    uint8_t attributes = kind == 0 ? 0 : kind == 1 ? shared : kind == 2 ? shared ^ (chance(15) ? 0x80 : 0) : byte();
                    put_map(map, row, column, static_cast<uint8_t>(chance(40) ? 0 : below(tiles)), attributes);
                }
            }
    }
    void sprites() {
        for (unsigned entry = 0; entry < 40; ++entry)
            put_sprite(entry, static_cast<uint8_t>(chance(80) ? 8 + below(160) : byte()),
                       static_cast<uint8_t>(chance(90) ? below(176) : byte()), byte(), byte());
    }
    void palettes() {
        for (palette_which which : {PALETTE_BG, PALETTE_OBJ}) {
            palette_index_write(which, 0x80);
            for (unsigned n = 0; n < 64; ++n) palette_data_write(which, chance(30) ? 0 : byte());
        }
        io_regs[IO_BGP] = byte();
        io_regs[IO_OBP0] = byte();
        io_regs[IO_OBP1] = byte();
    }
    void registers() {
        io_regs[IO_LCDC] = static_cast<uint8_t>(byte() | (chance(90) ? 0x80 : 0));
        io_regs[IO_SCX] = chance(30) ? 0 : byte();
        io_regs[IO_SCY] = chance(30) ? 0 : byte();
        io_regs[IO_WX] = static_cast<uint8_t>(chance(80) ? below(175) : byte());
        io_regs[IO_WY] = static_cast<uint8_t>(chance(80) ? below(150) : byte());
    }
    // A whole scene in colour mode or not: VRAM, the sprites (or none), the
    // palettes and the registers.
    void set_up(bool colour, bool with_sprites) {
        if (colour) boot_colour_video();
        else boot_video(false);
        vram_contents();
        if (with_sprites) sprites();
        palettes();
        registers();
    }
    // What a game might change between two lines.
    void between_lines() {
        switch (below(20)) {
        case 0: registers(); break;
        case 1: io_regs[IO_SCX] = byte(); break;
        case 2: io_regs[IO_LCDC] ^= static_cast<uint8_t>(1u << below(8)); break;
        case 3: oam[below(160)] = byte(); oam_changed(); break;
        case 4: palettes(); break;
        case 5: vram_store(below(2 * VRAM_BANK_SIZE), byte()); break;
        case 6: palette_index_write(PALETTE_BG, byte()); palette_data_write(PALETTE_BG, byte()); break;
        default: break;
        }
    }
};

TEST(RandomRenderScenes, DrawAsTheModel) {
    for (unsigned seed = 1; seed <= 48; ++seed) {
        random_scene s(seed);
        bool colour = seed % 2 == 0;
        s.set_up(colour, true);
        for (unsigned frame = 0; frame < 2; ++frame)
            for (unsigned ly = 0; ly < SCREEN_HEIGHT; ++ly) {
                s.between_lines();
                std::string difference = compare_with_model(static_cast<uint8_t>(ly));
                ASSERT_EQ(difference, "") << "seed " << seed << (colour ? " (colour)" : " (monochrome)");
            }
    }
}

// A pass called on its own paints over whatever the line holds, with the
// colours of the moment, also right after a palette write that no whole
// line has seen.
TEST(RandomRenderScenes, PassesOnTheirOwnPaintAsTheModel) {
    for (unsigned seed = 100; seed < 124; ++seed) {
        random_scene s(seed);
        s.set_up(true, true);
        for (unsigned ly = 0; ly < SCREEN_HEIGHT; ly += 5) {
            at_line(static_cast<uint8_t>(ly));
            render_line_dmg();
            s.palettes();
            uint8_t priority = static_cast<uint8_t>(s.below(3) == 0 ? 0x81 : s.below(2) * 0x80);
            uint8_t force = static_cast<uint8_t>(s.below(2));
            model_line expected;
            std::copy(frame_buffer + ly * SCREEN_WIDTH, frame_buffer + (ly + 1) * SCREEN_WIDTH, expected.pixels);
            switch (ly % 3) {
            case 0:
                render_bg_cgb(priority, force);
                model_background_cgb(expected, priority, force);
                break;
            case 1:
                render_window_cgb(priority, force);
                model_window_cgb(expected, priority, force);
                break;
            default:
                render_sprites(priority, force);
                model_sprites(expected, priority, force);
                break;
            }
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                ASSERT_EQ(frame_buffer[ly * SCREEN_WIDTH + x], expected.pixels[x])
                    << "seed " << seed << " line " << ly << " column " << x << " pass " << ly % 3;
        }
    }
}

// Frames scrolled in Y (and in X) by steps small and large, up and down,
// with map entries, tile rows, the map and the window's place changed
// between them: the background strips kept for each map line, taken over
// from one map line for another as lines scroll into view, draw every frame
// as the model does.
TEST(RandomRenderScenes, ScrolledFramesAsTheModel) {
    constexpr int steps[] = {1, 1, -1, 3, -7, 8, 50, -2, 120, -1, 1, 13};
    for (unsigned seed = 200; seed < 206; ++seed) {
        random_scene s(seed);
        bool colour = seed % 2 == 0;
        s.set_up(colour, false);
        io_regs[IO_LCDC] |= 0x81;
        for (unsigned frame = 0; frame < 40; ++frame) {
            io_regs[IO_SCY] = static_cast<uint8_t>(io_regs[IO_SCY] + steps[frame % 12]);
            io_regs[IO_SCX] = static_cast<uint8_t>(io_regs[IO_SCX] + frame % 3);
            if (frame % 4 == 1) vram_store(s.below(2) * VRAM_BANK_SIZE + MAP_9800 + s.below(0x800), s.byte());
            if (frame % 5 == 2) vram_store(s.below(2) * VRAM_BANK_SIZE + s.below(0x1800), s.byte());
            if (frame % 9 == 4) io_regs[IO_LCDC] ^= 0x08;
            if (frame % 7 == 3) io_regs[IO_WY] = static_cast<uint8_t>(s.below(150));
            expect_frame_as_model("seed " + std::to_string(seed) + (colour ? " (colour)" : " (monochrome)") +
                                  ", frame " + std::to_string(frame));
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
