; Joypad rows through JOYP, with buttons held by the headless runner's script:
; nothing pressed, Right+A, nothing, Up+Down+Left+Start+Select+B, nothing.
; Each phase waits for its first row reading to appear (at most 60 frames) and
; then checks every JOYP composition against a table.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "joypad"

main::
    ld hl, #phases
1$: ld a, (hl)
    or a
    jp z, pass
    call run_phase
    jr 1$

; HL: a phase: the text naming it, then pairs (byte written, byte read back)
; ending in a written byte of 0xFF.  The first pair is waited for.
; Returns HL past the phase.
run_phase:
    ld d, h
    ld e, l
2$: ld a, (hl+)
    or a
    jr nz, 2$
    ld a, #60
    ld (frames_left), a
3$: ld a, (hl+)
    ldh (rJOYP), a
    ldh a, (rJOYP)
    cp (hl)
    dec hl
    jr z, 5$
    ldh a, (rLY)
    cp #144
    jr nz, 3$
    ld a, (frames_left)
    dec a
    ld (frames_left), a
    jr z, 7$
4$: ldh a, (rLY)
    cp #144
    jr z, 4$
    jr 3$
5$: ld a, (hl+)
    cp #0xFF
    ret z
    ldh (rJOYP), a
    ldh a, (rJOYP)
    ld b, (hl)
    inc hl
    push hl
    ld h, d
    ld l, e
    call expect
    pop hl
    jr 5$
7$: ld h, d
    ld l, e
    jp fail

; Bits 7-6 read 1; with neither row selected the lines read 1 (released),
; with both selected a line reads 0 if a button of either row is held.
phases:
    .asciz "nothing pressed"
    .db 0x20, 0xEF,  0x10, 0xDF,  0x30, 0xFF,  0x00, 0xCF
    .db 0xE0, 0xEF,  0xD0, 0xDF,  0xF0, 0xFF,  0xCF, 0xCF,  0xFF
    .asciz "Right+A held"
    .db 0x20, 0xEE,  0x10, 0xDE,  0xE0, 0xEE,  0xD0, 0xDE
    .db 0x30, 0xFF,  0x00, 0xCE,  0xFF
    .asciz "Right+A released"
    .db 0x20, 0xEF,  0x10, 0xDF,  0xFF
    .asciz "Up+Down+Left+Start+Select+B held"
    .db 0x20, 0xE1,  0x10, 0xD1,  0xE0, 0xE1,  0xD0, 0xD1
    .db 0x30, 0xFF,  0x00, 0xC1,  0x3F, 0xFF,  0xFF
    .asciz "all released"
    .db 0x20, 0xEF,  0x10, 0xDF,  0xFF
    .db 0

    .area _DATA
frames_left:
    .ds 1
