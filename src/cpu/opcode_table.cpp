// The base dispatch table and the order in which the instruction groups fill
// it; the eleven opcodes no group claims are undefined.
#include <algorithm>
#include <array>

#include "cpu/cpu_ops.h"
#include "cpu/ops_install.h"
#include "memory/rom.h"

cpu_handler base_opcode_table[256];

namespace {

constexpr std::array<int, 11> undefined_opcodes = {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB,
                                                   0xEC, 0xED, 0xF4, 0xFC, 0xFD};

template <int op>
void undefined() {
    cpu_undefined_opcode(op);
}

}  // namespace

void cpu_install_opcodes() {
    bool watched = !cart_colour_mode();
    ops_load_install(base_opcode_table, watched);
    ops_alu_install(base_opcode_table);
    ops_jump_install(base_opcode_table, watched);
    ops_cb_install(base_opcode_table);
    base_opcode_table[0x10] = op_stop;
    base_opcode_table[0x76] = op_halt;
    install_handlers<0xC0, 0x40>(base_opcode_table, [](auto op) -> cpu_handler {
        constexpr int code = decltype(op)::value;
        if constexpr (std::ranges::find(undefined_opcodes, code) != undefined_opcodes.end()) return undefined<code>;
        else return nullptr;
    });
}
