// The address bus: sixteen 4 KiB pages, each with one read and one write
// handler.  Every access the CPU makes, and every access made on its behalf
// (OAM DMA, HDMA, interrupt entry), goes through these four operations.
// Which handler serves which page is chosen at reset from the cartridge type;
// the bank controllers later swap single entries.
#pragma once
#include <cstdint>

#include "memory/oam_dma.h"

using bus_read_handler = uint8_t (*)(uint16_t address);
using bus_write_handler = void (*)(uint16_t address, uint8_t value);

extern bus_read_handler page_read_table[16];
extern bus_write_handler page_write_table[16];

// The direct pages.  Where a page's handler is a plain load or store through
// its window (ROM, VRAM, work RAM, and reads of a placed external RAM bank),
// the bus reaches the byte itself instead of calling the handler: entry n is
// the host address at which address 0 would lie if page n's bytes were laid
// out from there, so the byte of address a is at entry + a.  0 where the
// handler does more than that (controller registers, the high page, external
// RAM writes, which mark the save as changed) or is not a plain handler at
// all.  The handler tables stay the one description of the map: these
// entries are derived from them and from the windows by bus_pages_changed,
// which everything that installs a handler or moves a window calls.
extern uintptr_t page_read_direct[16];
extern uintptr_t page_write_direct[16];
// HRAM (0xFF80-0xFFFE), where games keep their busiest variables and often
// their stack, is plain memory inside page 0xF, whose handlers decide by
// range.  While those handlers are the machine's own (nothing is put in
// front of them), the bus reaches HRAM itself; derived by
// bus_pages_changed like the direct entries.
extern uint8_t bus_hram_direct;
extern uint8_t hram[127];
inline bool bus_hram_at(uint16_t address) {
    return bus_hram_direct && static_cast<uint16_t>(address - 0xFF80) < sizeof hram;
}
// Derives the direct entries of pages first..last from their handlers and
// the windows they read through, and whether HRAM is reached directly.
void bus_pages_changed(unsigned first, unsigned last);

// A write through the page's handler.  A running OAM DMA copy is brought
// up to it first: the write may change what the copy reads (the source, a
// bank), and the bytes due before it must be read as they stood.  HRAM,
// which the copy never reads, is written without.
inline void bus_write_through(uintptr_t page, uint16_t address, uint8_t value) {
    oam_dma_before_write();
    page_write_table[page](address, value);
}

// The page number is taken in the width of a host address, which spares the
// compiler a narrowing it would otherwise make.
inline uint8_t bus_read8(uint16_t address) {
    uintptr_t wide = address, page = wide >> 12;
    if (uintptr_t direct = page_read_direct[page]) [[likely]]
        return *reinterpret_cast<const uint8_t*>(direct + wide);
    if (bus_hram_at(address)) return hram[address - 0xFF80];
    return page_read_table[page](address);
}

inline void bus_write8(uint16_t address, uint8_t value) {
    uintptr_t wide = address, page = wide >> 12;
    if (uintptr_t direct = page_write_direct[page]) [[likely]]
        *reinterpret_cast<uint8_t*>(direct + wide) = value;
    else if (bus_hram_at(address))
        hram[address - 0xFF80] = value;
    else
        bus_write_through(page, address, value);
}

// An access known to fall in page 0xF, as LDH's do: never direct, HRAM
// perhaps.
inline uint8_t bus_read_high(uint16_t address) {
    if (bus_hram_at(address)) return hram[address - 0xFF80];
    return page_read_table[0xF](address);
}
inline void bus_write_high(uint16_t address, uint8_t value) {
    if (bus_hram_at(address)) hram[address - 0xFF80] = value;
    else bus_write_through(0xF, address, value);
}

// Two separate accesses, low byte first, wrapping at 0xFFFF.  Both bytes on
// one direct page are plain memory, where the two accesses are one.
inline uint16_t bus_read16(uint16_t address) {
    uintptr_t wide = address, page = wide >> 12;
    if (uintptr_t direct = page_read_direct[page]; direct && (wide & 0x0FFF) != 0x0FFF) [[likely]] {
        const auto* bytes = reinterpret_cast<const uint8_t*>(direct + wide);
        return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    uint8_t low = bus_read8(address);
    uint8_t high = bus_read8(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

inline void bus_write16(uint16_t address, uint16_t value) {
    uintptr_t wide = address, page = wide >> 12;
    if (uintptr_t direct = page_write_direct[page]; direct && (wide & 0x0FFF) != 0x0FFF) [[likely]] {
        auto* bytes = reinterpret_cast<uint8_t*>(direct + wide);
        bytes[0] = static_cast<uint8_t>(value);
        bytes[1] = static_cast<uint8_t>(value >> 8);
        return;
    }
    bus_write8(address, static_cast<uint8_t>(value));
    bus_write8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
