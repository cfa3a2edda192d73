// What the instruction handlers share with the execution loop: the two
// dispatch tables, operand access by the encoding's register codes, and the
// flag the rare instructions raise so that the loop's common end-of-instruction
// path stays a few host instructions long.
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/timer.h"
#include "memory/bus.h"

using cpu_handler = void (*)();

// Filled once at reset by cpu_install_opcodes (ops_install.h).
extern cpu_handler base_opcode_table[256];
extern cpu_handler cb_opcode_table[256];

// Raised by EI, DI, RETI, HALT, STOP, an undefined opcode and an interrupt
// made due by a write to IF or IE: the end of that instruction takes the full
// path (interrupt check, pending IME changes, leaving cpu_run).  Raising it
// drops the timer's deadline to 0, which is what ends the loop's run of plain
// instructions; the timer keeps it there until the full path has run.
extern uint8_t cpu_attention;
inline void cpu_raise_attention() {
    cpu_attention = 1;
    timer_deadline = 0;
}
// The target of the cpu_run call in progress; HALT uses up the slice to it.
extern uint32_t cpu_run_target;

// The opcodes that change the CPU's own state (cpu_special_ops.cpp).
void op_halt();
void op_stop();
// An undefined opcode: its line on standard error, and the CPU is dead.
void cpu_undefined_opcode(uint8_t opcode);
// One trace line for the instruction about to run at PC.
void cpu_trace_line(uint8_t opcode);

inline uint16_t cpu_pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
inline uint16_t cpu_hl() { return cpu_pair(cpu_regs.H, cpu_regs.L); }
inline void cpu_set_hl(uint16_t value) {
    cpu_regs.H = static_cast<uint8_t>(value >> 8);
    cpu_regs.L = static_cast<uint8_t>(value);
}
inline void cpu_add_cycles(uint32_t cycles) { cpu_regs.cycle_counter += cycles; }
inline void cpu_advance_pc(uint16_t length) { cpu_regs.PC = static_cast<uint16_t>(cpu_regs.PC + length); }
// The byte after the opcode, and the little-endian word after it.
inline uint8_t cpu_operand8() { return bus_read8(static_cast<uint16_t>(cpu_regs.PC + 1)); }
inline uint16_t cpu_operand16() { return bus_read16(static_cast<uint16_t>(cpu_regs.PC + 1)); }

// The 8-bit operand codes of the encoding: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L,
// 6 the byte at HL, 7 A.
constexpr int OPERAND_HL = 6;

template <int code>
inline uint8_t& cpu_reg8() {
    static_assert(code != OPERAND_HL && code >= 0 && code <= 7);
    if constexpr (code == 0) return cpu_regs.B;
    else if constexpr (code == 1) return cpu_regs.C;
    else if constexpr (code == 2) return cpu_regs.D;
    else if constexpr (code == 3) return cpu_regs.E;
    else if constexpr (code == 4) return cpu_regs.H;
    else if constexpr (code == 5) return cpu_regs.L;
    else return cpu_regs.A;
}

template <int code>
inline uint8_t cpu_read_operand() {
    if constexpr (code == OPERAND_HL) return bus_read8(cpu_hl());
    else return cpu_reg8<code>();
}

template <int code>
inline void cpu_write_operand(uint8_t value) {
    if constexpr (code == OPERAND_HL) bus_write8(cpu_hl(), value);
    else cpu_reg8<code>() = value;
}

// Register pairs by opcode bits 5..4: 0 BC, 1 DE, 2 HL, 3 SP (or AF for
// PUSH and POP, which handle that pair themselves).
template <int pair>
inline uint16_t cpu_read_pair() {
    if constexpr (pair == 0) return cpu_pair(cpu_regs.B, cpu_regs.C);
    else if constexpr (pair == 1) return cpu_pair(cpu_regs.D, cpu_regs.E);
    else if constexpr (pair == 2) return cpu_hl();
    else return cpu_regs.SP;
}

template <int pair>
inline void cpu_write_pair(uint16_t value) {
    if constexpr (pair == 3) {
        cpu_regs.SP = value;
    } else {
        constexpr int high = pair * 2;  // B, D, H by their operand codes
        cpu_reg8<high>() = static_cast<uint8_t>(value >> 8);
        cpu_reg8<high + 1>() = static_cast<uint8_t>(value);
    }
}

// Conditions by opcode bits 4..3: NZ, Z, NC, C.
template <int condition>
inline bool cpu_condition() {
    uint8_t flag = condition < 2 ? FLAG_Z : FLAG_C;
    bool set = (cpu_regs.F & flag) != 0;
    return (condition & 1) ? set : !set;
}

// Z of a rebuilt F: set when the result byte is 0.
inline uint8_t cpu_zero_flag(uint8_t value) { return value == 0 ? FLAG_Z : 0; }

// H and C of an 8-bit sum or difference: the carry (or borrow) into bit 4 is
// bit 4 of a ^ b ^ result, the one out of bit 7 is bit 8 of the result (a
// difference below 0 has every high bit set).
inline uint8_t cpu_carry_flags(uint32_t a, uint32_t b, uint32_t result) {
    return static_cast<uint8_t>(((a ^ b ^ result) & 0x10) << 1 | ((result >> 4) & 0x10));
}
