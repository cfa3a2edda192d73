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
    call hex_digit
    call print_char
    pop af
    call hex_digit
    jp print_char

; A: a value whose low four bits become an upper-case hexadecimal digit in A.
hex_digit::
    and #0x0F
    add a, #0x30
    cp #0x3A
    ret c
    add a, #0x07
    ret

pass::
    ld hl, #text_passed
    call print_str
    jr stop_here

; HL: what went wrong.
fail::
    call print_failed
    jr end_line

; A: the value read, B: the value wanted, HL: what was checked.  Returns when
; they are equal; otherwise reports both and stops.
expect::
    cp b
    ret z
    ld c, b
    jr report_values

; A: the value read, B and C: the lowest and highest value accepted.  Returns
; when B <= A <= C; otherwise reports the three and stops.
expect_between::
    cp b
    jr c, report_values
    cp c
    ret c
    ret z
    jr report_values

; HL: the bytes wanted, DE: the bytes to check, BC: how many (1 to 65535).
; The call is followed by the text naming what is checked, ending in 0;
; execution goes on after that text.  A difference is reported with the
; address at which DE found it.
expect_block::
1$: ld a, (de)
    cp (hl)
    jr nz, 2$
    inc hl
    inc de
    dec bc
    ld a, b
    or c
    jr nz, 1$
    pop hl
3$: ld a, (hl+)
    or a
    jr nz, 3$
    jp (hl)
2$: ld b, (hl)
    ld c, b
    pop hl
    push af
    call print_failed
    ld hl, #text_at
    call print_str
    ld a, d
    call print_hex
    ld a, e
    call print_hex
    pop af
    jr print_got_want

; A: the value read, B..C: the values wanted, HL: what was checked.
report_values:
    push af
    call print_failed
    pop af
print_got_want:
    push af
    ld hl, #text_got
    call print_str
    pop af
    call print_hex
    ld hl, #text_want
    call print_str
    ld a, b
    call print_hex
    ld a, b
    cp c
    jr z, end_line
    ld a, #0x2E
    call print_char
    call print_char
    ld a, c
    call print_hex
; Ends a failure report that the caller has printed itself.
stop_failed::
end_line:
    ld a, #0x0A
    call print_char
stop_here:
    di
1$: jr 1$

; HL: what went wrong, printed after "Failed: ".
print_failed:
    push hl
    ld hl, #text_failed
    call print_str
    pop hl
    jp print_str

text_passed: .asciz "Passed\n"
text_failed: .asciz "Failed: "
text_at:     .asciz " at "
text_got:    .asciz ", got "
text_want:   .asciz ", want "
