// Test support for the renderers: a machine booted with the 5-6-5 pixel
// format, tiles written from text, and lines read back as text.
//
// Tile rows are written as eight characters '0'..'3', the colour numbers
// from left to right.  A monochrome line reads back as 160 characters: the
// shade index 0..3 of each pixel, or '?' for a value that is no shade.  A
// colour line reads back with one letter per colour-mode colour: background
// palette p colour c is "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`"[4p + c], object
// palette p colour c the same in lower case ("abc...z{|}~" and beyond),
// set up by boot_colour_video so that all 64 are different.
#pragma once
#include <cstdint>
#include <string>

#include "memory/stores.h"
#include "video/lcd.h"
#include "video/render.h"

// Boots a blank cartridge with the 5-6-5 format and the four shades.
void boot_video(bool colour = false);
// Colour mode, with distinct colours in all 64 palette entries.
void boot_colour_video();

// Rows of a tile at VRAM offset (0x0000 = 0x8000) in bank 0 or 1.
void put_tile(unsigned offset, const std::string& rows_text, unsigned bank = 0);
// The same row for all eight rows of the tile.
void put_tile_rows(unsigned offset, const std::string& row, unsigned bank = 0);
// VRAM offset of background tile n with LCDC bit 4 set (unsigned area).
inline unsigned tile_at(unsigned n) { return n * 16; }
// A map entry: bank 0 tile number and bank 1 attributes.
void put_map(unsigned map_offset, unsigned row, unsigned column, uint8_t tile, uint8_t attributes = 0);
void put_sprite(unsigned entry, uint8_t y, uint8_t x, uint8_t tile, uint8_t attributes = 0);

// One scanline of the LCD with no CPU: the counter jumps from boundary to
// boundary.  Calls `at` after each boundary's change (the line's start
// first, with index 0; its boundaries with 1, 2, 3), with the counter on it.
void lcd_line_alone(void (*at)(unsigned index) = nullptr);
// The LCD on line ly of a frame drawn from its top with WY as it stands
// (the window's Y condition met from line WY on).
void at_line(uint8_t ly);
// Draws line ly with render_line_dmg and returns it as text.
std::string draw_line(uint8_t ly);
std::string line_text(uint8_t ly);

// Expected-line builders.
std::string repeat(const std::string& pattern, size_t length);
inline char bg(unsigned palette, unsigned colour) { return static_cast<char>('A' + palette * 4 + colour); }
inline char obj(unsigned palette, unsigned colour) { return static_cast<char>('a' + palette * 4 + colour); }
