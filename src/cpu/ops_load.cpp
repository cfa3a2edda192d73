// Base opcodes 0x00-0x7F: 8- and 16-bit loads, INC and DEC of bytes and
// pairs, ADD HL,rr, the relative jumps, the rotates of A, DAA, CPL, SCF and
// CCF.  STOP (0x10) and HALT (0x76) sit in this range but belong to the loop.
//
// Each opcode is one instantiation of low_page_op<op>, which picks its
// operation from the encoding: operand codes in bits 5..3 and 2..0, register
// pairs in bits 5..4, the condition of JR in bits 4..3.
#include "cpu/cpu_ops.h"
#include "cpu/ops_install.h"
#include "memory/oam_bug.h"

namespace {

// H of INC and DEC: bit 4 changes exactly when the low nibble carries or
// borrows.
inline uint8_t half_flag(uint8_t value, uint8_t result) { return static_cast<uint8_t>(((value ^ result) & 0x10) << 1); }

// INC r: carry kept, N cleared, H the carry out of the low nibble.
template <int code>
void inc8() {
    uint8_t value = cpu_read_operand<code>();
    uint8_t result = static_cast<uint8_t>(value + 1);
    cpu_write_operand<code>(result);
    cpu_regs.F = static_cast<uint8_t>((cpu_regs.F & FLAG_C) | cpu_zero_flag(result) | half_flag(value, result));
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// DEC r: carry kept, N set, H the borrow into the low nibble.
template <int code>
void dec8() {
    uint8_t value = cpu_read_operand<code>();
    uint8_t result = static_cast<uint8_t>(value - 1);
    cpu_write_operand<code>(result);
    cpu_regs.F = static_cast<uint8_t>((cpu_regs.F & FLAG_C) | FLAG_N | cpu_zero_flag(result) |
                                      half_flag(value, result));
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

template <int code>
void ld_r_n() {
    cpu_write_operand<code>(cpu_operand8());
    cpu_advance_pc(2);
    cpu_add_cycles(4);
}

// LD r,r': the address HL is formed once, before the one access.
template <int dest, int source>
void ld_r_r() {
    cpu_write_operand<dest>(cpu_read_operand<source>());
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// LD rr,nn: the low byte is read first, then the high byte.
template <int pair>
void ld_rr_nn() {
    cpu_write_pair<pair>(cpu_operand16());
    cpu_advance_pc(3);
    cpu_add_cycles(4);
}

// The step is made in the internal M-cycle after the fetch; on the
// monochrome console (watched) a register holding 0xFE00-0xFEFF disturbs
// OAM during the OAM scan (oam_bug.h).
template <int pair, int step, bool watched>
void step_pair() {
    uint16_t value = cpu_read_pair<pair>();
    if constexpr (watched) oam_bug_step(value, cpu_regs.cycle_counter + 4);
    cpu_write_pair<pair>(static_cast<uint16_t>(value + step));
    cpu_advance_pc(1);
    cpu_add_cycles(8);
}

// ADD HL,rr: Z kept, N cleared, H out of bit 11, C out of bit 15 (bits 12
// and 16 of the sums, as in cpu_carry_flags).
template <int pair>
void add_hl_rr() {
    uint32_t hl = cpu_hl();
    uint32_t operand = cpu_read_pair<pair>();
    uint32_t sum = hl + operand;
    cpu_regs.F = static_cast<uint8_t>((cpu_regs.F & FLAG_Z) | (((hl ^ operand ^ sum) >> 7) & FLAG_H) |
                                      ((sum >> 12) & FLAG_C));
    cpu_set_hl(static_cast<uint16_t>(sum));
    cpu_advance_pc(1);
    cpu_add_cycles(8);
}

// The address of LD (rr),A and LD A,(rr): BC, DE, HL then HL+1, HL then HL-1.
template <int pair>
uint16_t indirect_address() {
    if constexpr (pair < 2) return cpu_read_pair<pair>();
    uint16_t address = cpu_hl();
    cpu_set_hl(static_cast<uint16_t>(pair == 2 ? address + 1 : address - 1));
    return address;
}

template <int pair>
void ld_indirect_a() {
    uint16_t address = indirect_address<pair>();
    cpu_write_cycle(address, cpu_regs.A);
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// HL+ and HL- step HL in the M-cycle of the read, which on the monochrome
// console (watched) adds its own disturbance of OAM to the read's.
template <int pair, bool watched>
void ld_a_indirect() {
    if constexpr (watched && pair >= 2) oam_bug_step_with_read(cpu_hl(), cpu_regs.cycle_counter + 4);
    uint16_t address = indirect_address<pair>();
    cpu_regs.A = cpu_read_cycle(address);
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// JR: the offset counts from the address after the two bytes, and is read
// only when the jump is taken (a jump not taken has the same two M-cycles).
template <int condition, bool always>
void jr() {
    if (always || cpu_condition<condition>()) {
        auto offset = static_cast<int8_t>(cpu_operand8());
        cpu_advance_pc(static_cast<uint16_t>(2 + offset));
        cpu_add_cycles(8);  // the internal M-cycle and the last
        if (offset == -2) [[unlikely]]  // a wait for an interrupt: JR to itself
            cpu_spin_to_deadline(2, 12);
    } else {
        cpu_advance_pc(2);
        cpu_add_cycles(8);
    }
}

void nop() {
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// The low byte of SP is written first, then the high byte.
void ld_nn_sp() {
    uint16_t address = cpu_operand16();
    cpu_write_cycle(address, static_cast<uint8_t>(cpu_regs.SP));
    cpu_write_cycle(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(cpu_regs.SP >> 8));
    cpu_advance_pc(3);
    cpu_add_cycles(4);
}

// The rotates of A clear Z, N and H whatever the result; C takes the bit
// shifted out.  The four differ only in what enters the vacated bit.
template <bool left, bool through_carry>
void rotate_a() {
    uint8_t a = cpu_regs.A;
    uint8_t carry_in = (cpu_regs.F & FLAG_C) ? 1 : 0;
    uint8_t out = left ? a >> 7 : a & 1;
    uint8_t enter = through_carry ? carry_in : out;
    cpu_regs.A = left ? static_cast<uint8_t>(a << 1 | enter) : static_cast<uint8_t>(a >> 1 | enter << 7);
    cpu_regs.F = out ? FLAG_C : 0;
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// DAA corrects A after a BCD addition or subtraction, as told by N, H and C.
// Only Z and H are cleared: N, C and the low four bits of F stay, and C is
// set (never cleared) when the correction carries out.
void daa() {
    uint32_t a = cpu_regs.A;
    uint8_t f = cpu_regs.F;
    if (!(f & FLAG_N)) {
        if ((f & FLAG_H) || (a & 0x0F) > 9) a += 0x06;
        if ((f & FLAG_C) || a > 0x9F) a += 0x60;
    } else {
        if (f & FLAG_H) a = (a - 0x06) & 0xFF;
        if (f & FLAG_C) a = (a - 0x60) & 0xFFFF;
    }
    f &= 0x5F;
    if (a & 0x100) f |= FLAG_C;
    cpu_regs.A = static_cast<uint8_t>(a);
    if (cpu_regs.A == 0) f |= FLAG_Z;
    cpu_regs.F = f;
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

// CPL sets N and H; SCF keeps only Z; CCF keeps Z and inverts C.
template <uint8_t keep, uint8_t set, uint8_t invert>
void flag_op() {
    if constexpr (set == (FLAG_N | FLAG_H)) cpu_regs.A = static_cast<uint8_t>(~cpu_regs.A);
    cpu_regs.F = static_cast<uint8_t>(((cpu_regs.F & keep) | set) ^ invert);
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

template <int op, bool watched>
constexpr cpu_handler low_page_handler() {
    constexpr int r = (op >> 3) & 7, pair = (op >> 4) & 3, condition = (op >> 3) & 3;
    if constexpr (op >= 0x40) {
        if constexpr (op == 0x76) return nullptr;  // HALT
        else return ld_r_r<r, op & 7>;
    } else if constexpr (op == 0x00) return nop;
    else if constexpr (op == 0x08) return ld_nn_sp;
    else if constexpr (op == 0x10) return nullptr;  // STOP
    else if constexpr (op == 0x18) return jr<0, true>;
    else if constexpr ((op & 0xE7) == 0x20) return jr<condition, false>;
    else if constexpr ((op & 0xCF) == 0x01) return ld_rr_nn<pair>;
    else if constexpr ((op & 0xCF) == 0x02) return ld_indirect_a<pair>;
    else if constexpr ((op & 0xCF) == 0x03) return step_pair<pair, 1, watched>;
    else if constexpr ((op & 0xCF) == 0x09) return add_hl_rr<pair>;
    else if constexpr ((op & 0xCF) == 0x0A) return ld_a_indirect<pair, watched>;
    else if constexpr ((op & 0xCF) == 0x0B) return step_pair<pair, -1, watched>;
    else if constexpr ((op & 0xC7) == 0x04) return inc8<r>;
    else if constexpr ((op & 0xC7) == 0x05) return dec8<r>;
    else if constexpr ((op & 0xC7) == 0x06) return ld_r_n<r>;
    else if constexpr (op == 0x07) return rotate_a<true, false>;
    else if constexpr (op == 0x0F) return rotate_a<false, false>;
    else if constexpr (op == 0x17) return rotate_a<true, true>;
    else if constexpr (op == 0x1F) return rotate_a<false, true>;
    else if constexpr (op == 0x27) return daa;
    else if constexpr (op == 0x2F) return flag_op<FLAG_Z | FLAG_C | 0x0F, FLAG_N | FLAG_H, 0>;
    else if constexpr (op == 0x37) return flag_op<FLAG_Z, FLAG_C, 0>;
    else return flag_op<FLAG_Z | FLAG_C, 0, FLAG_C>;  // 0x3F CCF
}

}  // namespace

void ops_load_install(cpu_handler* table, bool watched) {
    if (watched) install_handlers<0x00, 0x80>(table, [](auto op) { return low_page_handler<decltype(op)::value, true>(); });
    else install_handlers<0x00, 0x80>(table, [](auto op) { return low_page_handler<decltype(op)::value, false>(); });
}
