// The CB page: the prefix 0xCB reads a second byte ggxxxsss and dispatches
// on it.  gg = 00 rotates and shifts (xxx chooses which), 01 BIT xxx,
// 10 RES xxx, 11 SET xxx, each on operand sss.  All 256 second bytes are
// defined.  The M-cycles: prefix, second byte, and for an (HL) operand its
// read and, but for BIT, its write.
#include "cpu/cpu_ops.h"
#include "cpu/ops_install.h"

cpu_handler cb_opcode_table[256];

namespace {

enum shift_kind { SHIFT_RLC, SHIFT_RRC, SHIFT_RL, SHIFT_RR, SHIFT_SLA, SHIFT_SRA, SHIFT_SWAP, SHIFT_SRL };

// Z from the result, N and H cleared, C the bit shifted out (none for SWAP),
// bits 3..0 of F cleared.
template <int kind>
uint8_t shift(uint8_t v) {
    uint8_t carry_in = (cpu_regs.F & FLAG_C) ? 1 : 0;
    uint8_t out = (kind == SHIFT_RLC || kind == SHIFT_RL || kind == SHIFT_SLA) ? v >> 7 : v & 1;
    uint32_t w;
    if constexpr (kind == SHIFT_RLC) w = v << 1 | v >> 7;
    else if constexpr (kind == SHIFT_RRC) w = v >> 1 | (v & 1) << 7;
    else if constexpr (kind == SHIFT_RL) w = v << 1 | carry_in;
    else if constexpr (kind == SHIFT_RR) w = v >> 1 | carry_in << 7;
    else if constexpr (kind == SHIFT_SLA) w = v << 1;
    else if constexpr (kind == SHIFT_SRA) w = v >> 1 | (v & 0x80);
    else if constexpr (kind == SHIFT_SWAP) w = (v & 0x0F) << 4 | v >> 4;
    else w = v >> 1;
    auto result = static_cast<uint8_t>(w);
    if constexpr (kind == SHIFT_SWAP) out = 0;
    cpu_regs.F = static_cast<uint8_t>(cpu_zero_flag(result) | (out ? FLAG_C : 0));
    return result;
}

template <int group, int bit>
uint8_t modify(uint8_t v) {
    if constexpr (group == 0) return shift<bit>(v);
    else if constexpr (group == 2) return static_cast<uint8_t>(v & ~(1u << bit));
    else return static_cast<uint8_t>(v | 1u << bit);
}

// Everything but BIT writes its operand back, even when unchanged: a (HL)
// operand is read once and written once.
template <int group, int bit, int code>
void cb_op() {
    uint8_t value = cpu_read_operand<code>();
    if constexpr (group == 1) {
        // BIT: Z the complement of the bit, N cleared, H set, C kept.
        cpu_regs.F = static_cast<uint8_t>((value & 1u << bit ? 0 : FLAG_Z) | FLAG_H | (cpu_regs.F & FLAG_C));
    } else {
        cpu_write_operand<code>(modify<group, bit>(value));
    }
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// The second byte is fetched in the M-cycle after the prefix.  A traced CB
// instruction uses up two counts of the trace but prints one line, with
// opcode CB.
void prefix_cb() {
    cpu_advance_pc(1);
    uint8_t second = cpu_read_cycle(cpu_regs.PC);
    if (trace_countdown > 0) --trace_countdown;
    cb_opcode_table[second]();
}

}  // namespace

void ops_cb_install(cpu_handler* table) {
    table[0xCB] = prefix_cb;
    install_handlers<0x00, 0x100>(cb_opcode_table, [](auto op) -> cpu_handler {
        constexpr int second = decltype(op)::value;
        return cb_op<(second >> 6), (second >> 3) & 7, second & 7>;
    });
}
