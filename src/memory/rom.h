// The cartridge image: the whole ROM file held in memory, and the header
// bytes that steer the rest of the machine (colour flag 0x143, type 0x147,
// RAM size 0x149).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr unsigned ROM_BANK_SIZE = 0x4000;
// The largest image taken, raw or unpacked from an archive: 8 MiB, the
// largest cartridge made (MBC5's 512 banks).
constexpr size_t ROM_MAX_IMAGE_SIZE = 8u << 20;
// The smallest image taken from a file: one that holds the header, which
// ends at 0x014F (the CPU starts at 0x0100, the type is at 0x0147).
constexpr size_t ROM_MIN_IMAGE_SIZE = 0x150;

extern uint8_t* rom_image;        // padded to whole banks, at least two, with 0xFF
extern size_t rom_size;           // the image file's size in bytes
extern unsigned rom_padded_banks; // 16 KiB banks held in rom_image (>= 2)
// The mask of the MBC1 and MBC3 bank numbers: the banks held, rounded up
// to a power of two, less one.  A bank the mask lets through but the image
// lacks wraps into it (rom_window_place).
extern unsigned rom_bank_mask;

inline bool cart_colour_mode() { return (rom_image[0x143] & 0x80) != 0; }
// Clears the colour flag of the loaded image's header, before the reset:
// the machine is then the monochrome console, for a cartridge marked for
// both that is to be seen as the monochrome console shows it.
void rom_run_on_monochrome();
inline uint8_t cart_type() { return rom_image[0x147]; }
// The 8 KiB banks of external RAM the header declares, from cart_ram_size:
// 0 for none, 1 for 2 or 8 KiB (and MBC2's entries), then 4, 16 or 8; a
// code the header table lacks counts as the 16 banks ext_ram holds.
unsigned cart_ram_banks();

// Bytes of cartridge RAM for a cartridge type and header byte 0x149: the
// header's size, 512 for MBC2 (its built-in entries, whatever 0x149 says),
// -1 for a RAM size code the header table does not have.
long cart_ram_size(uint8_t type, uint8_t ram_size_code);

// Reads the image at path into rom_image, unpacked when the name ends in
// ".zip" or ".gz" (rom_archive.h).  On failure returns false and puts the
// reason (system error text, "empty file", "not a zip archive", an image
// shorter than its header or larger than ROM_MAX_IMAGE_SIZE, ...) in
// reason.
bool rom_load_file(const char* path, std::string& reason);
// Takes an image from memory (tests, fuzzing).  Returns false for size 0 or
// an image over ROM_MAX_IMAGE_SIZE.
bool rom_load_bytes(const uint8_t* data, size_t size);
// Loads the image; on failure prints "<program_name>: cannot read '<path>':
// <reason>" and exits with status 1.
void rom_load_or_exit(const char* path);
// The report line of the loaded image, "ROM type: %d, ROM size: %d bytes".
void rom_report(FILE* report);
// Loads the image and prints the report line to report; on failure prints
// the refusal to standard error and returns false.
bool rom_load_reported(const char* path, FILE* report);
// rom_load_or_exit, then the report on standard output; returns 1.
int rom_load(const char* path);
void rom_unload();
