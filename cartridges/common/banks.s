; Bank checks shared by the bank-controller cartridges.  Their images are
; stamped at build time (tools/bank_stamp.cpp): every ROM bank ends in its
; number, low byte at bank offset 0x3FFC, high byte at 0x3FFD, and their
; complements.  External RAM banks get their signature at run time: bank r
; holds 0xA0 + r at 0xA000 and its complement at 0xBFFF.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
; DE: the ROM bank wanted at 0x4000-0x7FFF, HL: what was done.
expect_rom_bank::
    ld a, (0x7FFC)
    ld b, e
    call expect
    ld a, (0x7FFD)
    ld b, d
    call expect
    ld a, (0x7FFE)
    cpl
    ld b, e
    jp expect

; A: how many RAM banks.  Selects each in turn by writing its number to
; 0x4000 (the RAM bank register of MBC1 in RAM banking mode, MBC3 and MBC5)
; and writes its signature.  External RAM must be enabled.
write_ram_signatures::
    ld b, a
    xor a
1$: ld (0x4000), a
    ld c, a
    add a, #0xA0
    ld (0xA000), a
    cpl
    ld (0xBFFF), a
    ld a, c
    inc a
    cp b
    jr nz, 1$
    ret

; B: the RAM bank wanted at 0xA000-0xBFFF, HL: what was done.
expect_ram_bank::
    ld a, b
    add a, #0xA0
    ld b, a
    ld a, (0xA000)
    call expect
    ld a, b
    cpl
    ld b, a
    ld a, (0xBFFF)
    jp expect

; Enables and disables external RAM through 0x0000-0x1FFF with the values a
; controller must read by their low four bits: writes made while RAM is
; disabled are lost, the byte held before is read again once enabled.
; Leaves RAM enabled.
check_ram_enable::
    ld a, #0x0A
    ld (0x0000), a
    ld a, #0x55
    ld (0xA123), a
    ld a, #0x0B
    ld (0x0000), a
    ld a, #0x66
    ld (0xA123), a
    ld a, #0x1A
    ld (0x0000), a
    ld a, (0xA123)
    ld b, #0x55
    ld hl, #text_disabled_0b
    call expect
    ld a, #0xA0
    ld (0x1FFF), a
    ld a, #0x77
    ld (0xA123), a
    ld a, #0x0A
    ld (0x1000), a
    ld a, (0xA123)
    ld b, #0x55
    ld hl, #text_disabled_a0
    jp expect

; HL: steps, each the address written (.dw), the value (.db), the ROM bank
; then wanted at 0x4000-0x7FFF (.dw; 0xFFFF: not checked) and the RAM bank
; wanted at 0xA000-0xBFFF (.db; 0xFF: not checked); the list ends in an
; address of 0xFFFF.  A failure names the write after which it was found.
run_bank_steps::
1$: ld a, (hl+)
    ld e, a
    ld a, (hl+)
    ld d, a
    and e
    inc a
    ret z
    ld a, (hl+)
    ld (de), a
    push hl
    call describe_step
    pop hl
    ld a, (hl+)
    ld e, a
    ld a, (hl+)
    ld d, a
    push hl
    and e
    inc a
    jr z, 2$
    ld a, #0x4F
    ld (step_text + 1), a
    ld hl, #step_text
    call expect_rom_bank
2$: pop hl
    ld a, (hl+)
    cp #0xFF
    jr z, 1$
    push hl
    ld b, a
    ld a, #0x41
    ld (step_text + 1), a
    ld hl, #step_text
    call expect_ram_bank
    pop hl
    jr 1$

; A: the value written, DE: the address.  Fills step_text with
; "ROM bank after writing VV to AAAA".
describe_step:
    push af
    ld hl, #step_template
    ld bc, #step_text
3$: ld a, (hl+)
    ld (bc), a
    inc bc
    or a
    jr nz, 3$
    ld hl, #step_text + 23
    pop af
    call store_hex
    ld hl, #step_text + 29
    ld a, d
    call store_hex
    ld a, e
    ; fall through

; A: a byte stored at HL as two hexadecimal digits; HL advances past them.
store_hex:
    push af
    swap a
    call hex_digit
    ld (hl+), a
    pop af
    call hex_digit
    ld (hl+), a
    ret

step_template: .asciz "ROM bank after writing 00 to 0000"
text_disabled_0b: .asciz "RAM byte written while disabled by 0x0B, enabled by 0x1A"
text_disabled_a0: .asciz "RAM byte written while disabled by 0xA0, enabled by 0x0A"

    .area _DATA
step_text: .ds 34
