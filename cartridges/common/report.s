; Serial reports of the self-checking cartridges.  Every byte goes out as the
; console sends it: the byte to SB, then 0x81 to SC (internal clock, start).
; A run ends with "Passed" or with "Failed: " and what went wrong, after which
; the cartridge spins forever so that nothing more is printed.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
; A: the byte to send.  Keeps every register.
print_char::
    ldh (rSB), a
    push af
    ld a, #0x81
    ldh (rSC), a
    pop af
    ret

; HL: a text ending in 0.  Returns HL just past the 0; keeps BC and DE.
print_str::
    ld a, (hl+)
    or a
    ret z
    call print_char
    jr print_str

; A: the byte to send as two hexadecimal digits.  Keeps BC, DE and HL.
print_hex::
    push af
    swap a
    call print_digit
    pop af
print_digit:
    and #0x0F
    add a, #0x30
    cp #0x3A
    jr c, 1$
    add a, #0x07
1$: jp print_char

pass::
    ld hl, #text_passed
    call print_str
    jr stop_here

; HL: what went wrong.
fail::
    push hl
    ld hl, #text_failed
    call print_str
    pop hl
    call print_str
    jr end_line

; A: the value read, B: the value wanted, HL: what was checked.  Returns when
; they are equal; otherwise reports both and stops.
expect::
    cp b
    ret z
    ld d, a
    ld e, #0
    jr report_values

; A: the value read, B and C: the lowest and highest value accepted.  Returns
; when B <= A <= C; otherwise reports the three and stops.
expect_between::
    cp b
    jr c, 1$
    cp c
    ret c
    ret z
1$: ld d, a
    ld e, #1
report_values:
    push hl
    ld hl, #text_failed
    call print_str
    pop hl
    call print_str
    ld hl, #text_got
    call print_str
    ld a, d
    call print_hex
    ld hl, #text_want
    call print_str
    ld a, b
    call print_hex
    ld a, e
    or a
    jr z, end_line
    ld a, #0x2E
    call print_char
    call print_char
    ld a, c
    call print_hex
end_line:
    ld a, #0x0A
    call print_char
stop_here:
    di
1$: jr 1$

text_passed: .asciz "Passed\n"
text_failed: .asciz "Failed: "
text_got:    .asciz ", got "
text_want:   .asciz ", want "
