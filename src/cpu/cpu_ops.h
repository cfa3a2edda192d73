// What the instruction handlers share with the execution loop: the two
// dispatch tables, operand access by the encoding's register codes, and the
// flag the rare instructions raise so that the loop's common end-of-instruction
// path stays a few host instructions long.
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "memory/bus.h"
#include "memory/oam_bug.h"

using cpu_handler = void (*)();

// Filled once at reset by cpu_install_opcodes (ops_install.h).
extern cpu_handler base_opcode_table[256];
extern cpu_handler cb_opcode_table[256];

// The cycle at which the loop's run of plain instructions stops: the
// slice's target, or the earlier cycle at which a device (timer, serial
// port) requests an interrupt.  The loop's one test per instruction is the
// counter against it.
extern uint32_t cpu_deadline;
// Raised by EI, RETI, HALT, STOP, an undefined opcode, a write to IF or IE
// and any interrupt request: the end of that instruction takes the full
// path (interrupt check, the delayed IME change of EI, HALT's sleep, leaving
// cpu_run).  Raising it drops the deadline to 0, which is what ends the
// loop's run of plain instructions.
extern uint8_t cpu_attention;
inline void cpu_raise_attention() {
    cpu_attention = 1;
    cpu_deadline = 0;
}
// Raised (with attention) by cpu_end_slice: the slice ends after the
// instruction in progress, whatever its target.
extern uint8_t cpu_slice_cut;
// The target of the cpu_run call in progress.
extern uint32_t cpu_run_target;
// A device's next request moved (a register write): the deadline follows.
void cpu_events_changed();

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

// The accesses of an instruction after its opcode fetch, each in an M-cycle
// of its own: the counter moves past the M-cycle before it first (cpu.h), so
// the handler that serves it sees its cycle.  A handler makes its accesses
// through these in program order, adds 4 before an access for each internal
// M-cycle that comes first, and ends by adding the M-cycles after its last
// access (at least the one that access is made in).
inline uint8_t cpu_read_cycle(uint16_t address) {
    cpu_add_cycles(4);
    return bus_read8(address);
}
inline void cpu_write_cycle(uint16_t address, uint8_t value) {
    cpu_add_cycles(4);
    bus_write8(address, value);
}
// Two reads, low byte first.  On a direct page both bytes are plain memory
// that no device times, where the two M-cycles are one addition.
inline uint16_t cpu_read16_cycles(uint16_t address) {
    uintptr_t wide = address, page = wide >> 12;
    if (uintptr_t direct = page_read_direct[page]; direct && (wide & 0x0FFF) != 0x0FFF) [[likely]] {
        const auto* bytes = reinterpret_cast<const uint8_t*>(direct + wide);
        cpu_add_cycles(8);
        return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    }
    uint8_t low = cpu_read_cycle(address);
    uint8_t high = cpu_read_cycle(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(low | (high << 8));
}
// A push: an internal M-cycle, then the high byte at SP - 1 and the low byte
// at SP - 2, as the console writes them.  SP is stepped in the internal
// M-cycle and again with the first write, which on the monochrome console
// (watched) disturbs OAM during the OAM scan while SP holds 0xFE00-0xFEFF
// (oam_bug.h); the second step comes with a write, which does the same by
// itself.
template <bool watched = false>
inline void cpu_push_cycles(uint16_t value) {
    if constexpr (watched) oam_bug_step(cpu_regs.SP, cpu_regs.cycle_counter + 4);
    cpu_add_cycles(4);
    cpu_regs.SP = static_cast<uint16_t>(cpu_regs.SP - 1);
    cpu_write_cycle(cpu_regs.SP, static_cast<uint8_t>(value >> 8));
    cpu_regs.SP = static_cast<uint16_t>(cpu_regs.SP - 1);
    cpu_write_cycle(cpu_regs.SP, static_cast<uint8_t>(value));
}
// After the first run of an instruction that jumps to itself (JR -2, JP to
// its own address), of `length` bytes and `cycles` cycles: nothing it does
// changes from one run to the next, so the loop would run it again and again
// until the deadline (an interrupt can only come from a device's event,
// which is the deadline, or the slice's end).  The counter goes straight to
// the end of the last of those runs.  Only where its bytes lie on direct
// pages, plain memory that a write alone changes: a handler could answer
// otherwise from one run to the next (locked VRAM reads 0xFF).  The trace,
// which shows every run, is left to make them one by one.
inline void cpu_spin_to_deadline(uint16_t length, uint32_t cycles) {
    uint32_t now = cpu_regs.cycle_counter;
    if (now >= cpu_deadline || trace_countdown > 0) return;
    uintptr_t pc = cpu_regs.PC;
    if (!page_read_direct[pc >> 12] || !page_read_direct[((pc + length - 1) & 0xFFFF) >> 12]) return;
    cpu_regs.cycle_counter = now + (cpu_deadline - now + cycles - 1) / cycles * cycles;
}

// The byte after the opcode, and the little-endian word after it, read in
// the M-cycles right after the fetch.
inline uint8_t cpu_operand8() { return cpu_read_cycle(static_cast<uint16_t>(cpu_regs.PC + 1)); }
inline uint16_t cpu_operand16() { return cpu_read16_cycles(static_cast<uint16_t>(cpu_regs.PC + 1)); }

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
    if constexpr (code == OPERAND_HL) return cpu_read_cycle(cpu_hl());
    else return cpu_reg8<code>();
}

template <int code>
inline void cpu_write_operand(uint8_t value) {
    if constexpr (code == OPERAND_HL) cpu_write_cycle(cpu_hl(), value);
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
