// The memory file of a headless run: what the cartridge left in memory, for
// the author's own checks.
#pragma once

// Writes the 64 KiB address space as the CPU reads it now, 0x0000 first,
// then the cartridge RAM as large as the header names it (nothing for a
// cartridge without RAM, 512 bytes for MBC2, one 4-bit entry a byte).
// Null once written, or the reason it could not be.
const char* memory_dump_write(const char* path);
