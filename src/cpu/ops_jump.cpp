// Base opcodes 0xC0-0xFF other than the immediate arithmetic forms and the
// CB prefix: returns, jumps, calls and restarts, PUSH and POP, the loads
// between A and the high page or an absolute address, ADD SP,e, LD HL,SP+e,
// LD SP,HL, DI and EI.  A conditional transfer tests F before any bus
// access, so one not taken reads neither its operand nor the stack.
#include "cpu/cpu_ops.h"
#include "cpu/ops_install.h"
#include "memory/oam_bug.h"

namespace {

// Each read steps SP in its own M-cycle; on the monochrome console
// (watched) that adds a disturbance of OAM to the read's while SP holds
// 0xFE00-0xFEFF (oam_bug.h), so the two reads are made one by one.
template <bool watched>
uint16_t pop() {
    uint16_t sp = cpu_regs.SP;
    cpu_regs.SP = static_cast<uint16_t>(sp + 2);
    if constexpr (watched) {
        oam_bug_step_with_read(sp, cpu_regs.cycle_counter + 4);
        uint8_t low = cpu_read_cycle(sp);
        auto next = static_cast<uint16_t>(sp + 1);
        oam_bug_step_with_read(next, cpu_regs.cycle_counter + 4);
        return static_cast<uint16_t>(low | cpu_read_cycle(next) << 8);
    }
    return cpu_read16_cycles(sp);
}

// RET: the two reads, then an internal M-cycle; the conditional form tests
// its condition in an internal M-cycle of its own before them.
template <int condition, bool always, bool watched>
void ret() {
    if (always || cpu_condition<condition>()) {
        if (!always) cpu_add_cycles(4);
        cpu_regs.PC = pop<watched>();
        cpu_add_cycles(8);
    } else {
        cpu_advance_pc(1);
        cpu_add_cycles(8);
    }
}

// RETI enables interrupts at once: the interrupt check at its end may
// already take one.
template <bool watched>
void reti() {
    cpu_regs.PC = pop<watched>();
    ime = 1;
    cpu_raise_attention();
    cpu_add_cycles(8);
}

template <int condition, bool always>
void jp() {
    if (always || cpu_condition<condition>()) {
        uint16_t target = cpu_operand16();
        bool to_itself = target == cpu_regs.PC;
        cpu_regs.PC = target;
        cpu_add_cycles(8);  // the internal M-cycle and the last
        if (to_itself) [[unlikely]]
            cpu_spin_to_deadline(3, 16);
    } else {
        cpu_advance_pc(3);
        cpu_add_cycles(12);
    }
}

void jp_hl() {
    cpu_regs.PC = cpu_hl();
    cpu_add_cycles(4);
}

// The target is read, then the return address pushed.
template <int condition, bool always, bool watched>
void call() {
    if (always || cpu_condition<condition>()) {
        uint16_t target = cpu_operand16();
        cpu_push_cycles<watched>(static_cast<uint16_t>(cpu_regs.PC + 3));
        cpu_regs.PC = target;
        cpu_add_cycles(4);
    } else {
        cpu_advance_pc(3);
        cpu_add_cycles(12);
    }
}

template <int vector, bool watched>
void rst() {
    cpu_push_cycles<watched>(static_cast<uint16_t>(cpu_regs.PC + 1));
    cpu_regs.PC = vector;
    cpu_add_cycles(4);
}

// POP AF loads all eight bits of F; PUSH AF stores F with bits 3..0 clear.
template <int pair, bool watched>
void pop_pair() {
    uint16_t value = pop<watched>();
    if constexpr (pair == 3) {
        cpu_regs.F = static_cast<uint8_t>(value);
        cpu_regs.A = static_cast<uint8_t>(value >> 8);
    } else {
        cpu_write_pair<pair>(value);
    }
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

template <int pair, bool watched>
void push_pair() {
    if constexpr (pair == 3) cpu_push_cycles<watched>(cpu_pair(cpu_regs.A, cpu_regs.F & 0xF0));
    else cpu_push_cycles<watched>(cpu_read_pair<pair>());
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// The loads between A and memory: LDH with n, the (C) forms, and (nn).
enum a_load_address { ADDRESS_HIGH_N, ADDRESS_HIGH_C, ADDRESS_NN };

template <int mode>
uint16_t a_load_address() {
    if constexpr (mode == ADDRESS_HIGH_N) return static_cast<uint16_t>(0xFF00 + cpu_operand8());
    else if constexpr (mode == ADDRESS_HIGH_C) return static_cast<uint16_t>(0xFF00 + cpu_regs.C);
    else return cpu_operand16();
}

constexpr uint16_t a_load_length(int mode) { return mode == ADDRESS_HIGH_N ? 2 : mode == ADDRESS_HIGH_C ? 1 : 3; }

// The access comes in the M-cycle after the address is complete.
template <int mode, bool store>
void ld_a_memory() {
    uint16_t address = a_load_address<mode>();
    cpu_add_cycles(4);
    if constexpr (mode != ADDRESS_NN) {
        if (store) bus_write_high(address, cpu_regs.A);
        else cpu_regs.A = bus_read_high(address);
    } else {
        if (store) bus_write8(address, cpu_regs.A);
        else cpu_regs.A = bus_read8(address);
    }
    cpu_advance_pc(a_load_length(mode));
    cpu_add_cycles(4);
}

// SP + e for ADD SP,e and LD HL,SP+e: Z and N cleared, H and C the carries
// out of bits 3 and 7 of the low byte of SP plus the unsigned operand byte,
// bits 3..0 of F kept.
uint16_t sp_plus_offset() {
    uint16_t sp = cpu_regs.SP;
    uint8_t u = cpu_operand8();
    cpu_regs.F = static_cast<uint8_t>((cpu_regs.F & 0x0F) | cpu_carry_flags(sp, u, (sp & 0xFFu) + u));
    cpu_advance_pc(2);
    return static_cast<uint16_t>(sp + static_cast<int8_t>(u));
}

void add_sp_e() {
    cpu_regs.SP = sp_plus_offset();
    cpu_add_cycles(12);  // two internal M-cycles and the last
}

void ld_hl_sp_e() {
    cpu_set_hl(sp_plus_offset());
    cpu_add_cycles(8);  // one internal M-cycle and the last
}

void ld_sp_hl() {
    cpu_regs.SP = cpu_hl();
    cpu_advance_pc(1);
    cpu_add_cycles(8);
}

// DI clears IME at once (and calls off an EI still pending): no interrupt
// is taken after it.  EI only arms the change, which the loop makes after
// the instruction that follows it (cpu_run.cpp); an EI that follows an EI
// leaves the first one's change where it was, so in a run of EIs IME is set
// after the second.
void di() {
    ime = 0;
    ei_pending = 0;
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

void ei() {
    if (!ei_pending) ei_pending = 1;
    cpu_raise_attention();
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

template <int op, bool watched>
constexpr cpu_handler high_page_handler() {
    constexpr int condition = (op >> 3) & 3, pair = (op >> 4) & 3;
    if constexpr ((op & 0xE7) == 0xC0) return ret<condition, false, watched>;
    else if constexpr ((op & 0xE7) == 0xC2) return jp<condition, false>;
    else if constexpr ((op & 0xE7) == 0xC4) return call<condition, false, watched>;
    else if constexpr ((op & 0xCF) == 0xC1) return pop_pair<pair, watched>;
    else if constexpr ((op & 0xCF) == 0xC5) return push_pair<pair, watched>;
    else if constexpr ((op & 0xC7) == 0xC7) return rst<op & 0x38, watched>;
    else if constexpr (op == 0xC9) return ret<0, true, watched>;
    else if constexpr (op == 0xD9) return reti<watched>;
    else if constexpr (op == 0xC3) return jp<0, true>;
    else if constexpr (op == 0xE9) return jp_hl;
    else if constexpr (op == 0xCD) return call<0, true, watched>;
    else if constexpr (op == 0xE0) return ld_a_memory<ADDRESS_HIGH_N, true>;
    else if constexpr (op == 0xF0) return ld_a_memory<ADDRESS_HIGH_N, false>;
    else if constexpr (op == 0xE2) return ld_a_memory<ADDRESS_HIGH_C, true>;
    else if constexpr (op == 0xF2) return ld_a_memory<ADDRESS_HIGH_C, false>;
    else if constexpr (op == 0xEA) return ld_a_memory<ADDRESS_NN, true>;
    else if constexpr (op == 0xFA) return ld_a_memory<ADDRESS_NN, false>;
    else if constexpr (op == 0xE8) return add_sp_e;
    else if constexpr (op == 0xF8) return ld_hl_sp_e;
    else if constexpr (op == 0xF9) return ld_sp_hl;
    else if constexpr (op == 0xF3) return di;
    else if constexpr (op == 0xFB) return ei;
    else return nullptr;  // arithmetic forms, the CB prefix, undefined opcodes
}

}  // namespace

void ops_jump_install(cpu_handler* table, bool watched) {
    if (watched) install_handlers<0xC0, 0x40>(table, [](auto op) { return high_page_handler<decltype(op)::value, true>(); });
    else install_handlers<0xC0, 0x40>(table, [](auto op) { return high_page_handler<decltype(op)::value, false>(); });
}
