; The divider and the timer, checked against instruction cycles and against
; each other.  Runs with interrupts off except where a check needs the timer
; interrupt, whose handler notes DIV and TIMA at its first four entries.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x50
    jp timer_isr

    .area _CODE
cartridge_title::
    .asciz "timer"

timer_isr:
    push af
    push hl
    ld a, (irq_count)
    cp #4
    jr nc, 1$
    ld hl, #irq_div
    add a, l
    ld l, a
    ldh a, (rDIV)
    ld (hl), a
    ld a, l
    add a, #4
    ld l, a
    ldh a, (rTIMA)
    ld (hl), a
1$: ld hl, #irq_count
    inc (hl)
    pop hl
    pop af
    reti

main::
    xor a
    ldh (rIE), a
    ldh (rTAC), a

    ; Any write clears DIV.
    call sync_div
    ld a, #0x37
    ldh (rDIV), a
    ldh a, (rDIV)
    ld b, #0
    ld hl, #text_div_write
    call expect

    ; DIV steps once per 256 cycles: about 2610 cycles after a write that
    ; follows a step closely, it has stepped ten times.
    call sync_div
    xor a
    ldh (rDIV), a
    ld bc, #91
    call delay
    ldh a, (rDIV)
    ld b, #10
    ld hl, #text_div_rate
    call expect

    ; TAC keeps all eight bits.
    ld a, #0xF8
    ldh (rTAC), a
    ldh a, (rTAC)
    ld b, #0xF8
    ld hl, #text_tac_bits
    call expect

    ; Enabling the timer resets nothing: with the counter just cleared, its
    ; bit 9 is far from falling, and TIMA has not stepped.
    xor a
    ldh (rTAC), a
    ld a, #0x10
    ldh (rTIMA), a
    ldh (rDIV), a
    ld a, #0x04
    ldh (rTAC), a
    ldh a, (rTIMA)
    ld b, #0x10
    ld hl, #text_first_step
    call expect

    ; With TAC bit 2 clear TIMA stands still.
    ld a, #0x01
    ldh (rTAC), a
    ld a, #0x42
    ldh (rTIMA), a
    ld bc, #100
    call delay
    ldh a, (rTIMA)
    ld b, #0x42
    ld hl, #text_stopped
    call expect

    ; Overflow interrupts for each period, TMA chosen for 4096 cycles.
    ld hl, #rates
1$: ld a, (hl+)
    or a
    jr z, 2$
    ld c, a
    ld a, (hl+)
    ld b, a
    ld a, (hl+)
    ld (rate_text), a
    ld a, (hl+)
    ld (rate_text + 1), a
    call check_rate
    jr 1$
2$:
    ; HALT with IME 0 ends on the request, and nothing is serviced.
    di
    xor a
    ldh (rTAC), a
    ld (irq_count), a
    ldh (rTMA), a
    ldh (rIF), a
    ld a, #0x04
    ldh (rIE), a
    ld a, #0xF0
    ldh (rTIMA), a
    ld a, #0x05
    ldh (rTAC), a
    halt
    nop
    ldh a, (rIF)
    and #0x04
    ld b, #0x04
    ld hl, #text_halt_ime0
    call expect
    ld a, (irq_count)
    ld b, #0
    ld hl, #text_halt_ime0_service
    call expect

    ; HALT with IME 1: the handler runs, then the code after HALT.
    xor a
    ldh (rIF), a
    ld a, #0xF0
    ldh (rTIMA), a
    ei
    halt
    nop
    di
    ld a, (irq_count)
    ld b, #1
    ld hl, #text_halt_ime1
    call expect
    jp pass

; C: TAC, B: TMA, rate_text: what is measured.  Enables the timer
; interrupt, waits for three overflows and checks the DIV steps between
; them, 16 give or take one.
check_rate:
    push hl
    di
    xor a
    ldh (rTAC), a
    ld (irq_count), a
    ldh (rIF), a
    ld a, b
    ldh (rTMA), a
    ldh (rTIMA), a
    ld a, #0x04
    ldh (rIE), a
    ld a, c
    ldh (rTAC), a
    ld (rate_tac), a
    ei
    ld de, #0
1$: ld a, (irq_count)
    cp #3
    jr nc, 2$
    dec de
    ld a, d
    or e
    jr nz, 1$
    di
    ld hl, #text_no_overflow
    jp fail
2$: di
    ld hl, #irq_div
    ld a, (hl+)
    ld b, a
    ld a, (hl+)
    ld d, a
    sub b
    call check_gap
    ld a, (hl)
    sub d
    call check_gap
    ; With the longest period the handler reads TIMA as reloaded.
    ld a, (rate_tac)
    cp #0x04
    jr nz, 3$
    ld a, (irq_tima)
    ld b, #0xFC
    ld hl, #text_reload
    call expect
3$: pop hl
    ret

; A: DIV steps between two overflows, 16 give or take one.
check_gap:
    push bc
    push hl
    ld b, a
    ld a, (rate_text)
    ld l, a
    ld a, (rate_text + 1)
    ld h, a
    ld a, b
    ld b, #15
    ld c, #17
    call expect_between
    pop hl
    pop bc
    ret

; Returns right after DIV has stepped.
sync_div:
    ldh a, (rDIV)
    ld b, a
1$: ldh a, (rDIV)
    cp b
    jr z, 1$
    ret


; TAC, TMA and what is measured, ending in 0.
rates:
    .db 0x04, 0xFC
    .dw text_rate_1024
    .db 0x05, 0x00
    .dw text_rate_16
    .db 0x06, 0xC0
    .dw text_rate_64
    .db 0x07, 0xF0
    .dw text_rate_256
    .db 0

text_div_write:  .asciz "DIV after a write of 0x37"
text_div_rate:   .asciz "DIV steps in 2610 cycles"
text_tac_bits:   .asciz "TAC read back"
text_first_step: .asciz "TIMA after the enabling TAC write"
text_stopped:    .asciz "TIMA with TAC bit 2 clear"
text_no_overflow: .asciz "no timer interrupt"
text_reload:     .asciz "TIMA in the handler (TMA 0xFC, TAC 0x04)"
text_rate_1024:  .asciz "DIV steps between overflows, TAC 0x04"
text_rate_16:    .asciz "DIV steps between overflows, TAC 0x05"
text_rate_64:    .asciz "DIV steps between overflows, TAC 0x06"
text_rate_256:   .asciz "DIV steps between overflows, TAC 0x07"
text_halt_ime0:  .asciz "IF bit 2 after HALT with IME 0"
text_halt_ime0_service: .asciz "interrupts serviced after HALT with IME 0"
text_halt_ime1:  .asciz "timer interrupts serviced through HALT with IME 1"

    .area _DATA
irq_count: .ds 1
irq_div:   .ds 4
irq_tima:  .ds 4
rate_tac:  .ds 1
rate_text: .ds 2
