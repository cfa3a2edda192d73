// 8-bit arithmetic and logic: 0x80-0xBF (10ooosss: operation ooo on operand
// sss) and the immediate forms 0xC6, 0xCE ... 0xFE (11ooo110).  A is always
// the first operand; every form but CP leaves its result in A.
#include "cpu/cpu_ops.h"
#include "cpu/ops_install.h"

namespace {

enum alu_operation { ALU_ADD, ALU_ADC, ALU_SUB, ALU_SBC, ALU_AND, ALU_XOR, ALU_OR, ALU_CP };

// Rebuilds F from the four flags; low_bits are the bits 3..0 the opcode
// keeps (SUB n, XOR n and OR n keep them, every other form clears them).
template <int operation>
inline void alu(uint8_t b, uint8_t low_bits) {
    uint32_t a = cpu_regs.A;
    uint32_t carry = operation == ALU_ADC || operation == ALU_SBC ? (cpu_regs.F >> 4) & 1u : 0;
    uint32_t result;
    uint8_t flags;
    if constexpr (operation == ALU_ADD || operation == ALU_ADC) {
        result = a + b + carry;
        flags = cpu_carry_flags(a, b, result);
    } else if constexpr (operation == ALU_SUB || operation == ALU_SBC || operation == ALU_CP) {
        // The operand and the carry come off together, so SBC with b = 0xFF
        // and carry set subtracts 0x100: both borrows are set.
        result = a - b - carry;
        flags = static_cast<uint8_t>(FLAG_N | cpu_carry_flags(a, b, result));
    } else if constexpr (operation == ALU_AND) {
        result = a & b;
        flags = FLAG_H;
    } else if constexpr (operation == ALU_XOR) {
        result = a ^ b;
        flags = 0;
    } else {
        result = a | b;
        flags = 0;
    }
    auto r = static_cast<uint8_t>(result);
    cpu_regs.F = static_cast<uint8_t>(flags | cpu_zero_flag(r) | low_bits);
    if constexpr (operation != ALU_CP) cpu_regs.A = r;
}

template <int operation, int code>
void alu_operand() {
    alu<operation>(cpu_read_operand<code>(), 0);
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

template <int operation>
void alu_immediate() {
    constexpr bool keeps_low_bits = operation == ALU_SUB || operation == ALU_XOR || operation == ALU_OR;
    alu<operation>(cpu_operand8(), keeps_low_bits ? (cpu_regs.F & 0x0F) : 0);
    cpu_advance_pc(2);
    cpu_add_cycles(4);
}

}  // namespace

void ops_alu_install(cpu_handler* table) {
    install_handlers<0x80, 0x40>(table, [](auto op) -> cpu_handler {
        constexpr int code = decltype(op)::value;
        return alu_operand<(code >> 3) & 7, code & 7>;
    });
    install_handlers<0xC0, 0x40>(table, [](auto op) -> cpu_handler {
        constexpr int code = decltype(op)::value;
        if constexpr ((code & 0xC7) == 0xC6) return alu_immediate<(code >> 3) & 7>;
        else return nullptr;
    });
}
