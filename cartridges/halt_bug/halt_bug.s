; The HALT bug: HALT with IME clear while an enabled request is already
; waiting (here VBlank, IF and IE bit 0) does not sleep, and PC fails to move
; past the next opcode byte, so that byte is fetched twice:
;   - `HALT; INC A` increments A twice;
;   - `HALT; LD A,n` reads its own opcode as n, and then runs n as an opcode;
;   - after `EI; HALT` the interrupt is taken with the HALT itself as its
;     return address, and the HALT, run again, sleeps until the next VBlank;
;   - a RST right after the HALT pushes its own address, and runs again when
;     its handler returns there.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x38
    jp rst_38
    .org 0x40
    jp vblank_isr

    .area _DATA
returns_seen:
    .ds 1
first_return:
    .ds 2

    .area _CODE
cartridge_title::
    .asciz "halt_bug"

main::
    di
    ld a, #0x01
    ldh (rIE), a

    ; HALT; INC A: A counts two.
    ldh (rIF), a
    xor a
    halt
    inc a
    ld b, #2
    ld hl, #text_inc
    call expect

    ; HALT; LD A,n with n = 0x3C (INC A): A is loaded with 0x3E, the
    ; opcode read again as the operand, then n runs as INC A.
    ld a, #0x01
    ldh (rIF), a
    halt
    .db 0x3E, 0x3C
    ld b, #0x3F
    ld hl, #text_load
    call expect

    ; EI; HALT: the VBlank request is taken at once, returning to the HALT,
    ; whose second run sleeps until the next VBlank and returns after it.
    call forget_returns
    ld a, #0x01
    ldh (rIF), a
    ei
halt_after_ei:
    halt
    nop
    di
    ld de, #halt_after_ei
    ld hl, #text_ei
    call expect_returns

    ; HALT; RST 0x38: the RST pushes its own address; its handler jumps
    ; back there, and the RST's second run pushes the address after it.
    call forget_returns
    ld a, #0x01
    ldh (rIF), a
    halt
rst_after_halt:
    rst 0x38
    ld de, #rst_after_halt
    ld hl, #text_rst
    call expect_returns
    jp pass

vblank_isr:
    pop hl
    push hl
    call note_return
    reti

; Back to where the RST was called from.
rst_38:
    pop hl
    call note_return
    jp (hl)

forget_returns:
    xor a
    ld (returns_seen), a
    ret

; HL: a return address a handler found.  Counts it and keeps the first.
note_return:
    ld a, (returns_seen)
    inc a
    ld (returns_seen), a
    dec a
    ret nz
    ld a, l
    ld (first_return), a
    ld a, h
    ld (first_return + 1), a
    ret

; DE: the first return address wanted, HL: what was checked.  Two returns
; seen, the first to DE.
expect_returns:
    ld a, (returns_seen)
    ld b, #2
    push hl
    call expect
    pop hl
    ld a, (first_return)
    ld b, e
    push hl
    call expect
    pop hl
    ld a, (first_return + 1)
    ld b, d
    jp expect

text_inc:  .asciz "HALT; INC A with a request waiting: A"
text_load: .asciz "HALT; LD A,0x3C with a request waiting: A"
text_ei:   .asciz "EI; HALT with a request waiting: returns seen, then the first's address"
text_rst:  .asciz "HALT; RST 0x38 with a request waiting: returns seen, then the first's address"
