; LCD timing end to end: the STAT mode sequence polled through lines and
; across the vertical blank, the coincidence flag, the LYC, HBlank and VBlank
; interrupts, two STAT sources met at once, HALT woken by VBlank, and the LCD
; switched on with LY and STAT timed from that write.  The handlers note LY
; and STAT as they find them and count their entries.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x40
    jp vblank_isr
    .org 0x48
    jp stat_isr

    .area _CODE
cartridge_title::
    .asciz "lcd"

vblank_isr:
    push af
    ldh a, (rLY)
    ld (vblank_ly), a
    ldh a, (rSTAT)
    and #0x03
    ld (vblank_mode), a
    ld a, (vblank_count)
    inc a
    ld (vblank_count), a
    pop af
    reti

; STAT first: the mode of an interrupt at a line's start is 2 for its
; first 80 cycles only.
stat_isr:
    push af
    ldh a, (rSTAT)
    and #0x07
    ld (stat_bits), a
    ldh a, (rLY)
    ld (stat_ly), a
    ld a, (stat_count)
    inc a
    ld (stat_count), a
    pop af
    reti

main::
    xor a
    ldh (rIE), a
    ldh (rSTAT), a

    ; The modes and LY through lines 0x20-0x22, 143-145 and 151-0.
    ld hl, #sequences
1$: ld a, (hl+)
    or a
    jr z, 2$
    call check_sequence
    jr 1$
2$:
    ; The coincidence flag follows LY = LYC whatever STAT bit 6 says (a game
    ; may poll it with the LYC interrupt off), and only on the LYC line.
    ld a, #0x50
    ldh (rLYC), a
    call wait_line
    ldh a, (rSTAT)
    and #0x04
    ld b, #0x04
    ld hl, #text_coincidence_off
    call expect
    ld a, #0x40
    ldh (rSTAT), a
    ld a, #0x60
    ldh (rLYC), a
    call wait_line
    ldh a, (rSTAT)
    and #0x04
    ld b, #0x04
    ld hl, #text_coincidence_on
    call expect
    ld a, #0x61
    call wait_line
    ldh a, (rSTAT)
    and #0x04
    ld b, #0
    ld hl, #text_coincidence_next
    call expect

    ; The LYC interrupt, once per frame on its line.
    ld hl, #lyc_cases
3$: ld a, (hl+)
    cp #0xFF
    jr z, 4$
    ld c, a
    ld a, (hl+)
    ld d, a
    ld a, (hl+)
    ld b, a
    call check_lyc
    jr 3$
4$: xor a
    ldh (rSTAT), a
    ld a, #0xFF
    ldh (rLYC), a

    ; The HBlank interrupt of a line comes in that line: LY is still its.
    ld a, #0x08
    ldh (rSTAT), a
    ld a, #0x02
    ldh (rIE), a
    ld a, #0x30
    call wait_line
    xor a
    ldh (rIF), a
    ei
    halt
    nop
    di
    ld a, (stat_ly)
    ld b, #0x30
    ld hl, #text_hblank_ly
    call expect
    ld a, (stat_bits)
    ld b, #0x00
    ld hl, #text_hblank_stat
    call expect

    ; Mode 2 and LY = LYC met at the start of line 0x30: the STAT line rises
    ; once.  Over a frame: mode 2 of lines 0-143, and of line 144 with
    ; VBlank, and nothing more.
    ld a, #0x30
    ldh (rLYC), a
    ld a, #0x60
    ldh (rSTAT), a
    ld a, #150
    call wait_line
    xor a
    ld (stat_count), a
    ldh (rIF), a
    ei
    ld a, #149
    call wait_line
    di
    ld a, (stat_count)
    ld b, #145
    ld hl, #text_two_sources
    call expect
    xor a
    ldh (rSTAT), a
    ldh (rIE), a
    ld a, #0xFF
    ldh (rLYC), a

    ; The LCD switched on starts line 0 at that write: mode 0 (no OAM scan)
    ; 15 cycles after it, mode 3 at 147, mode 0 at 327, LY 1 at 475 and
    ; mode 2 of line 1 at 491 (each read sampled at the end of its M-cycle).
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    ld a, #0x91
    ldh (rLCDC), a
    ldh a, (rSTAT)
    ld b, a
    ld a, #7
20$: dec a
    jr nz, 20$
    ldh a, (rSTAT)
    ld c, a
    ld a, #10
21$: dec a
    jr nz, 21$
    ldh a, (rSTAT)
    ld d, a
    ld a, #8
22$: dec a
    jr nz, 22$
    ldh a, (rLY)
    ld e, a
    ldh a, (rSTAT)
    ld h, a
    ld a, b
    ld (lcd_on_read), a
    ld a, c
    ld (lcd_on_read + 1), a
    ld a, d
    ld (lcd_on_read + 2), a
    ld a, e
    ld (lcd_on_read + 3), a
    ld a, h
    ld (lcd_on_read + 4), a
    ld hl, #lcd_on_read
    ld de, #lcd_on_want
    ld c, #5
23$: ld a, (de)
    ld b, a
    inc de
    ld a, (hl+)
    push hl
    ld hl, #text_lcd_on
    call expect
    pop hl
    dec c
    jr nz, 23$

    ; VBlank, once per frame, at the start of line 144 in mode 1.
    ld a, #0x10
    call wait_line
    xor a
    ld (vblank_count), a
    ldh (rIF), a
    inc a
    ldh (rIE), a
    ei
    ld b, #10
5$: ld a, #0x10
    call wait_line
    xor a
    call wait_line
    dec b
    jr nz, 5$
    di
    ld a, (vblank_count)
    ld b, #10
    ld hl, #text_vblank_count
    call expect
    ld a, (vblank_ly)
    ld b, #144
    ld hl, #text_vblank_ly
    call expect
    ld a, (vblank_mode)
    ld b, #1
    ld hl, #text_vblank_mode
    call expect

    ; HALT ends at VBlank: with IME 1 the handler runs first.
    call before_halt
    ei
    halt
    nop
    di
    ldh a, (rLY)
    ld b, #144
    ld hl, #text_halt_ime1_ly
    call expect
    ld a, (vblank_count)
    ld b, #1
    ld hl, #text_halt_ime1_count
    call expect

    ; With IME 0 the request alone ends HALT, and nothing is serviced.
    call before_halt
    halt
    nop
    ldh a, (rLY)
    ld b, #144
    ld hl, #text_halt_ime0_ly
    call expect
    ldh a, (rIF)
    and #0x01
    ld b, #0x01
    ld hl, #text_halt_ime0_if
    call expect
    ld a, (vblank_count)
    ld b, #0
    ld hl, #text_halt_ime0_count
    call expect
    jp pass

; Waits for line 0x10, far from VBlank, and clears the VBlank count and IF.
before_halt:
    ld a, #0x10
    call wait_line
    xor a
    ld (vblank_count), a
    ldh (rIF), a
    ret

; HL: a sequence: the count of mode changes n, the line L, the text naming
; it, then n pairs (mode, LY) as polling sees them from mode 0 of line L - 1
; on.  Returns HL past the sequence.
check_sequence:
    ld c, a
    ld a, (hl+)
    ld b, a
    ld a, l
    ld (sequence_text), a
    ld a, h
    ld (sequence_text + 1), a
2$: ld a, (hl+)
    or a
    jr nz, 2$
    push hl
    ld a, b
    dec a
    call wait_line
5$: ldh a, (rSTAT)
    and #0x03
    cp #0x03
    jr nz, 5$
6$: ldh a, (rSTAT)
    and #0x03
    jr nz, 6$
    ld b, c
    ld hl, #recorded
    ld e, #0
    ; 36 cycles a pass: no segment (81 cycles at the shortest) goes unseen.
3$: ldh a, (rSTAT)
    and #0x03
    cp e
    jr z, 3$
    ld e, a
    ld (hl+), a
    ldh a, (rLY)
    ld (hl+), a
    dec b
    jr nz, 3$
    pop de
    ld hl, #recorded
    sla c
4$: ld a, (de)
    ld b, a
    inc de
    ld a, (hl+)
    push hl
    push af
    ld a, (sequence_text)
    ld l, a
    ld a, (sequence_text + 1)
    ld h, a
    pop af
    call expect
    pop hl
    dec c
    jr nz, 4$
    ld h, d
    ld l, e
    ret

; C: LYC, D: the LY and B: the STAT bits 2-0 the handler should find.
; Counts the LCD STAT interrupts of three whole frames.
check_lyc:
    push hl
    ld a, c
    ldh (rLYC), a
    ld a, #0x40
    ldh (rSTAT), a
    ld a, #0x02
    ldh (rIE), a
    ld a, #1
    call wait_frames
    xor a
    ld (stat_count), a
    ldh (rIF), a
    ei
    ld a, #3
    call wait_frames
    di
    ld a, (stat_count)
    push bc
    ld b, #3
    ld hl, #text_lyc_count
    call expect
    pop bc
    ld a, (stat_ly)
    push bc
    ld b, d
    ld hl, #text_lyc_ly
    call expect
    pop bc
    ld a, (stat_bits)
    ld hl, #text_lyc_stat
    call expect
    xor a
    ldh (rIE), a
    pop hl
    ret

; Each line runs modes 2, 3, 0 with LY its own; the vertical blank is mode 1
; from line 144 to the start of line 0, with no other mode in it.
sequences:
    .db 6, 0x20
    .asciz "mode, LY from line 0x20"
    .db 2, 0x20,  3, 0x20,  0, 0x20,  2, 0x21,  3, 0x21,  0, 0x21
    .db 6, 143
    .asciz "mode, LY from line 143"
    .db 2, 143,  3, 143,  0, 143,  1, 144,  2, 0,  3, 0
    .db 0

; LYC, then LY and STAT bits 2-0 in the handler; ending in 0xFF.  The LYC
; interrupt comes as its line begins, in mode 2; LYC 0 matches on line 153
; after its first M-cycle, where LY reads 0 in mode 1, and LYC 153 only in
; that first M-cycle: its handler finds LY 0 and no match.
lyc_cases:
    .db 0x42, 0x42, 0x06,  0x00, 0x00, 0x05,  153, 0x00, 0x01,  0xFF

; STAT, STAT, STAT, LY, STAT after the LCD is switched on; ending in 0.
lcd_on_want:
    .db 0x80, 0x83, 0x80, 0x01, 0x82

text_coincidence_off:  .asciz "STAT bit 2 on the LYC line with bit 6 clear"
text_coincidence_on:   .asciz "STAT bit 2 on the LYC line with bit 6 set"
text_coincidence_next: .asciz "STAT bit 2 on the line after LYC"
text_lyc_count:        .asciz "LYC interrupts in three frames"
text_lyc_ly:           .asciz "LY in the LYC handler"
text_lyc_stat:         .asciz "STAT bits 2-0 in the LYC handler"
text_hblank_ly:        .asciz "LY in the HBlank handler"
text_hblank_stat:      .asciz "STAT bits 2-0 in the HBlank handler"
text_two_sources:      .asciz "STAT interrupts of a frame with mode 2 and LYC enabled"
text_lcd_on:           .asciz "STAT, STAT, STAT, LY, STAT after the LCD is switched on"
text_vblank_count:     .asciz "VBlank interrupts in ten frames"
text_vblank_ly:        .asciz "LY in the VBlank handler"
text_vblank_mode:      .asciz "STAT mode in the VBlank handler"
text_halt_ime1_ly:     .asciz "LY after HALT with IME 1"
text_halt_ime1_count:  .asciz "VBlank interrupts through HALT with IME 1"
text_halt_ime0_ly:     .asciz "LY after HALT with IME 0"
text_halt_ime0_if:     .asciz "IF bit 0 after HALT with IME 0"
text_halt_ime0_count:  .asciz "VBlank interrupts serviced after HALT with IME 0"

    .area _DATA
vblank_count: .ds 1
vblank_ly:    .ds 1
vblank_mode:  .ds 1
stat_count:   .ds 1
stat_ly:      .ds 1
stat_bits:    .ds 1
recorded:     .ds 16
lcd_on_read:  .ds 5
sequence_text: .ds 2
