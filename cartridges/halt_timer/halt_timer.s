; TIMA while the CPU sleeps: for each of the four clocks, the timer is
; started right after one VBlank interrupt and read right after the next,
; the CPU halted for the whole frame between (70224 cycles).  TIMA must
; have made a step per period of that frame, as a music driver that halts
; until its timer interrupt relies on: about 69, 4389, 1097 and 274 steps
; for TAC 0x04, 0x05, 0x06 and 0x07, TMA 0 so that TIMA shows them modulo
; 256.  Then the same wait through the timer interrupt itself, TAC 0x04.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x40
    reti
    .org 0x50
    jp timer_isr

    .area _CODE
cartridge_title::
    .asciz "halt_timer"

timer_isr:
    push af
    ld a, (timer_irqs)
    inc a
    ld (timer_irqs), a
    pop af
    reti

main::
    ld hl, #clocks
1$: ld a, (hl)
    or a
    jr z, 2$
    call halted_frame
    jr 1$

    ; Halting until the overflow of a 4096 Hz timer: TMA 0xC0, 64 steps of
    ; 1024 cycles, just under a frame.  The VBlank interrupt stays off, so
    ; only the timer can end the HALT.
2$: di
    xor a
    ldh (rTAC), a
    ld (timer_irqs), a
    ld a, #0xC0
    ldh (rTMA), a
    ldh (rTIMA), a
    xor a
    ldh (rIF), a
    ld a, #0x04
    ldh (rIE), a
    ldh (rTAC), a
    ei
    halt
    nop
    di
    ld a, (timer_irqs)
    ld b, #1
    ld hl, #text_overflow_wait
    call expect
    ldh a, (rTIMA)
    ld b, #0xC0
    ld c, #0xC1
    ld hl, #text_reloaded
    call expect_between
    jp pass

; HL: an entry of `clocks`.  Waits for a VBlank interrupt, starts the timer
; from 0 with the entry's TAC, halts until the next VBlank and checks TIMA
; against the entry's range.  Returns HL past the entry.
halted_frame:
    xor a
    ldh (rTAC), a
    ldh (rTMA), a
    ldh (rIF), a
    ld a, #0x01
    ldh (rIE), a
    ld d, (hl)
    inc hl
    ei
    halt
    nop
    xor a
    ldh (rTIMA), a
    ld a, d
    ldh (rTAC), a
    halt
    nop
    ldh a, (rTIMA)
    di
    ld e, a
    ld b, (hl)
    inc hl
    ld c, (hl)
    inc hl
    push hl
    ld a, (hl+)
    ld h, (hl)
    ld l, a
    ld a, e
    call expect_between
    pop hl
    inc hl
    inc hl
    ret

; TAC, the lowest and highest TIMA accepted, what is measured; ending in 0.
clocks:
    .db 0x04, 0x43, 0x46
    .dw text_tac4
    .db 0x05, 0x22, 0x28
    .dw text_tac5
    .db 0x06, 0x48, 0x4B
    .dw text_tac6
    .db 0x07, 0x11, 0x14
    .dw text_tac7
    .db 0

text_tac4:          .asciz "TIMA over a halted frame, TAC 0x04"
text_tac5:          .asciz "TIMA over a halted frame, TAC 0x05"
text_tac6:          .asciz "TIMA over a halted frame, TAC 0x06"
text_tac7:          .asciz "TIMA over a halted frame, TAC 0x07"
text_overflow_wait: .asciz "timer interrupts through one HALT, TAC 0x04"
text_reloaded:      .asciz "TIMA after the overflow that ended HALT"

    .area _DATA
timer_irqs: .ds 1
