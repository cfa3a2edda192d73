// How the instruction groups fill the dispatch tables.  Each group file
// chooses a handler for every opcode it owns from the opcode's encoding; the
// tables are filled at reset, for the console the cartridge runs on, and
// never change afterwards.
#pragma once
#include <type_traits>
#include <utility>

#include "cpu/cpu_ops.h"

// Writes select(op) into table[op] for op in [first, first + count), leaving
// the entries for which select gives nullptr (opcodes of other groups).
// select takes the opcode as a std::integral_constant, so that each handler
// is a template instantiated for its own opcode.
template <int first, int count, typename Select>
void install_handlers(cpu_handler* table, Select select) {
    [&]<int... offsets>(std::integer_sequence<int, offsets...>) {
        auto place = [&](int op, cpu_handler handler) {
            if (handler) table[op] = handler;
        };
        (place(first + offsets, select(std::integral_constant<int, first + offsets>{})), ...);
    }(std::make_integer_sequence<int, count>{});
}

// The groups whose instructions step a 16-bit register by one take
// `watched`: the monochrome console's handlers, which make the OAM
// corruption of those steps (oam_bug.h); the colour console's do not look.
void ops_load_install(cpu_handler* table, bool watched);  // 0x00-0x7F
void ops_alu_install(cpu_handler* table);                 // 0x80-0xBF and the immediate forms
void ops_jump_install(cpu_handler* table, bool watched);  // the rest of 0xC0-0xFF
void ops_cb_install(cpu_handler* table);    // the whole CB page
// Fills both tables (cpu_reset calls it, once the cartridge is loaded).
void cpu_install_opcodes();
