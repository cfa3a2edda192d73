; Time to the machine cycle, measured with the timer's 16-cycle clock (TAC
; 0x05) and its 1024-cycle one (TAC 0x04).  Each measurement writes DIV,
; which clears the system counter at that write's M-cycle (cycle w below),
; so that TIMA steps exactly at w + 16, w + 32, ... (or w + 1024), and then
; reads at a cycle counted from w.  A run of NOPs entered part way (JP HL)
; moves the read by M-cycles.
;   - a read sees the timer as it stands at the read's own M-cycle: LD A,(BC)
;     and LDH A,(n) started at the same cycle read TIMA one M-cycle apart;
;   - after a DIV write TIMA's next step on the 1024-cycle clock comes 1024
;     cycles later, whatever the counter's phase before;
;   - after an overflow TIMA reads 0 for one M-cycle, then TMA, and IF bit 2
;     is set in that same M-cycle;
;   - the interrupt dispatch takes 5 M-cycles (20 cycles): the handler's
;     first read of TIMA lands on one side or the other of a step;
;   - HALT ends in the M-cycle of the timer's request, wherever it falls in
;     the line, with IME 0 (the next instruction) and IME 1 (the handler).
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x50
    ldh a, (rTIMA)
    jp timer_isr

    .area _CODE
cartridge_title::
    .asciz "cycle_timing"

; The handler's TIMA, kept; RET leaves IME 0.
timer_isr:
    ld (isr_tima), a
    ret

main::
    xor a
    ldh (rIE), a
    ld a, #0x05
    ldh (rTAC), a

    ; The read's own M-cycle: both start at w + 24; LD A,(BC) reads at
    ; w + 28 (one step), LDH A,(TIMA) at w + 32 (two).
    ld bc, #0xFF00 + rTIMA
    ld hl, #sled_end - 1
    xor a
    call sled_read
    ld b, #1
    ld hl, #text_read_m2
    call expect
    ld hl, #ldh_sled_end - 1
    xor a
    call ldh_sled_read
    ld b, #2
    ld hl, #text_read_m3
    call expect

    ; The overflow: TIMA 0xFE at w + 12 steps at w + 16 and overflows at
    ; w + 32; at w + 36 TMA is copied and the interrupt requested.
    ld a, #0x80
    ldh (rTMA), a
    ld de, #overflow_reads
1$: ld a, (de)
    or a
    jr z, 2$
    call overflow_read
    jr 1$

    ; DIV written, then the 1024-cycle clock's next step 1024 cycles later:
    ; none by w + 1020, one at w + 1024.  The clock has run for a while, so
    ; its phase before the write is whatever it was.
2$: ld a, #0x04
    ldh (rTAC), a
    ld bc, #500
    call delay
    ld hl, #div_sled_end - 2
    call div_then_step
    ld b, #0
    ld hl, #text_div_1020
    call expect
    ld hl, #div_sled_end - 3
    call div_then_step
    ld b, #1
    ld hl, #text_div_1024
    call expect

    ; The dispatch's length: the handler reads TIMA at w + 76 (still four
    ; steps) or w + 80 (five).
    ld a, #0x05
    ldh (rTAC), a
    ld hl, #dispatch_sled_end - 2
    call dispatch_time
    ld a, (isr_tima)
    ld b, #4
    ld hl, #text_dispatch_76
    call expect
    ld hl, #dispatch_sled_end - 3
    call dispatch_time
    ld a, (isr_tima)
    ld b, #5
    ld hl, #text_dispatch_80
    call expect

    ; HALT until the timer's request, eight times at other points of the
    ; line, with IME 0 and with IME 1.
    ld a, #8
    ld (round), a
3$: ld a, (round)
    ld b, a
    ld c, #0
    call delay
    call halt_wake_ime0
    ld b, #0x80
    ld hl, #text_halt_ime0
    call expect
    call halt_wake_ime1
    ld a, (isr_tima)
    ld b, #0x82
    ld hl, #text_halt_ime1
    call expect
    ld hl, #round
    dec (hl)
    jr nz, 3$
    jp pass

; DE: an entry of overflow_reads (register, NOPs, mask, the value wanted,
; the text).  Returns DE past it.
overflow_read:
    xor a
    ldh (rTIMA), a
    ldh (rIF), a
    ld a, (de)
    inc de
    ld c, a
    ld b, #0xFF
    ld a, (de)
    inc de
    push de
    ld e, a
    ld hl, #sled_end
    ld a, l
    sub e
    ld l, a
    ld a, h
    sbc a, #0
    ld h, a
    ld a, #0xFE
    call sled_read
    pop de
    ld b, a
    ld a, (de)
    inc de
    and b
    ld c, a
    ld a, (de)
    inc de
    ld b, a
    ld a, (de)
    inc de
    ld l, a
    ld a, (de)
    inc de
    ld h, a
    ld a, c
    push de
    call expect
    pop de
    ret

; A: the byte written to DIV and then to TIMA; BC: the register to read; HL:
; the entry into the NOPs before the read.  DIV is written at w, TIMA at
; w + 12, the NOPs start at w + 20 and LD A,(BC) reads at w + 24 + 4 x NOPs.
sled_read:
    ldh (rDIV), a
    ldh (rTIMA), a
    jp (hl)
    nop
    nop
    nop
    nop
sled_end:
    ld a, (bc)
    ret

; The same with LDH A,(TIMA), which reads in its third M-cycle: at
; w + 28 + 4 x NOPs.
ldh_sled_read:
    ldh (rDIV), a
    ldh (rTIMA), a
    jp (hl)
    nop
    nop
    nop
    nop
ldh_sled_end:
    ldh a, (rTIMA)
    ret

; HL: the entry into the NOPs.  DIV written at w, TIMA read at w + 12 (into
; B), a loop to w + 1000, the NOPs, TIMA read at w + 1012 + 4 x NOPs.
; Returns A: the steps between the two reads.
div_then_step:
    ldh (rDIV), a
    ldh a, (rTIMA)
    ld b, a
    ld c, #61
1$: dec c
    jr nz, 1$
    jp (hl)
    nop
    nop
    nop
div_sled_end:
    ldh a, (rTIMA)
    sub b
    ret

; HL: the entry into the NOPs.  With IME 1, DIV written at w and TIMA 0 at
; w + 12; the NOPs from w + 20; LDH (IF),A requests the timer interrupt at
; w + 36 + 4 x NOPs and ends at w + 40 + 4 x NOPs, where the dispatch
; starts; the handler at 0x0050 starts 20 cycles later and reads TIMA 8
; after that.
dispatch_time:
    xor a
    ldh (rIF), a
    ld a, #0x04
    ldh (rIE), a
    ei
    xor a
    ldh (rDIV), a
    ldh (rTIMA), a
    jp (hl)
    nop
    nop
    nop
dispatch_sled_end:
    ld a, #0x04
    ldh (rIF), a
    nop
    xor a
    ldh (rIE), a
    ret

; DIV written at w, TIMA 0xF0 at w + 12: the overflow at w + 256, the
; request at w + 260, where HALT ends.  With IME 0 the LDH after it reads at
; w + 268: TMA, before the next step at w + 272.
halt_wake_ime0:
    call halt_setup
    halt
    ldh a, (rTIMA)
    ret

; With IME 1 the dispatch takes w + 260 to w + 280 and the handler reads at
; w + 288: TMA and two steps.
halt_wake_ime1:
    call halt_setup
    ei
    halt
    di
    xor a
    ldh (rIE), a
    ret

halt_setup:
    xor a
    ldh (rIF), a
    ld a, #0x04
    ldh (rIE), a
    ld a, #0xF0
    ldh (rDIV), a
    ldh (rTIMA), a
    ret


; Register (low byte), NOPs, mask, the value wanted, the text.
overflow_reads:
    .db rTIMA, 1, 0xFF, 0xFF
    .dw text_ff
    .db rTIMA, 2, 0xFF, 0x00
    .dw text_zero
    .db rTIMA, 3, 0xFF, 0x80
    .dw text_reload
    .db rIF, 2, 0x04, 0x00
    .dw text_if_zero
    .db rIF, 3, 0x04, 0x04
    .dw text_if_reload
    .db 0

text_read_m2:     .asciz "TIMA read by LD A,(BC) at w+28"
text_read_m3:     .asciz "TIMA read by LDH A,(n) at w+32"
text_ff:          .asciz "TIMA before the overflow, w+28"
text_zero:        .asciz "TIMA in the overflow's M-cycle, w+32"
text_reload:      .asciz "TIMA in the M-cycle after the overflow, w+36"
text_if_zero:     .asciz "IF bit 2 in the overflow's M-cycle, w+32"
text_if_reload:   .asciz "IF bit 2 in the M-cycle after the overflow, w+36"
text_div_1020:    .asciz "TIMA steps 1020 cycles after a DIV write"
text_div_1024:    .asciz "TIMA steps 1024 cycles after a DIV write"
text_dispatch_76: .asciz "TIMA read by the handler, dispatch from w+48"
text_dispatch_80: .asciz "TIMA read by the handler, dispatch from w+52"
text_halt_ime0:   .asciz "TIMA after HALT ended by the timer, IME 0"
text_halt_ime1:   .asciz "TIMA in the handler after HALT, IME 1"

    .area _DATA
isr_tima: .ds 1
round:    .ds 1
