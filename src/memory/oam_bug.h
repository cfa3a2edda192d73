// The monochrome console's OAM corruption.  During the OAM scan (mode 2)
// the LCD reads OAM one row of 8 bytes per M-cycle; a CPU access to
// 0xFE00-0xFEFF in that M-cycle, or an increment or decrement of a 16-bit
// register that holds such an address, disturbs the row the LCD reads then.
// The colour console has none of it: only the monochrome console's
// handlers call these (cpu_install_opcodes chooses them at reset, and the
// high page asks the mode).
#pragma once
#include <cstdint>

inline bool oam_bug_address(uint16_t value) { return (value & 0xFF00) == 0xFE00; }

// The three disturbances, for the M-cycle that starts at cycle: a write
// (and an increment or decrement, which acts as one, alone or with a
// write), a read, and the part a read adds when an increment or decrement
// comes in the same M-cycle (the read's own disturbance follows it).
void oam_bug_write(uint32_t cycle);
void oam_bug_read(uint32_t cycle);
void oam_bug_read_increment(uint32_t cycle);

// A 16-bit register holding value is incremented or decremented in the
// M-cycle that starts at cycle (with no access of its own there).
inline void oam_bug_step(uint16_t value, uint32_t cycle) {
    if (oam_bug_address(value)) [[unlikely]]
        oam_bug_write(cycle);
}
// The same, in the M-cycle of a read at the address it held.
inline void oam_bug_step_with_read(uint16_t value, uint32_t cycle) {
    if (oam_bug_address(value)) [[unlikely]]
        oam_bug_read_increment(cycle);
}
