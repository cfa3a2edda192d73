; VRAM DMA on the console's timing, on a colour cartridge.  Work RAM
; 0xC100-0xC7FF holds a pattern (the low byte of each address XOR its high
; byte, plus 0x11; 0xC000 is the runtime's); each case copies from its own
; page of it into its own page of VRAM (0xC100 -> 0x8000, 0xC200 ->
; 0x8100, ...), and VRAM is read back at the end with the LCD off.
;   - HBlank copies of 7 blocks started in mode 3 and in mode 2: one block
;     at each mode 0, none at once; HDMA5, polled until it reads 0xFF,
;     counts 06 05 04 03 02 01 00 FF, and LY shows the 7th line.
;   - started in mode 0: one block at once (HDMA5 reads 01 of 3 at once).
;   - started with the LCD off: one block at once, the next at the first
;     mode 0 after the LCD is switched on.
;   - stopped by a write with bit 7 clear after one block: HDMA5 reads the
;     blocks left minus 1 with bit 7 set, and nothing more is copied.
;   - a halted CPU holds the copy: halted from the vertical blank to line 5,
;     no block is copied on lines 0-4, then one at each line from 5.
;   - a general copy started in mode 3 is written despite the LCD's lock.
;   - a general copy holds the CPU 8 M-cycles per block: TIMA at 262144 Hz
;     (a count every 4 M-cycles) after a 1-block copy reads 2 more than
;     after a write to an unused register instead, after 16 blocks 32 more.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "hdma_timing"

main::
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    ; VRAM 0x8000-0x87FF cleared, the pattern in work RAM.
    ld hl, #0x8000
1$: xor a
    ld (hl+), a
    ld a, h
    cp #0x88
    jr nz, 1$
    ld hl, #0xC100
2$: ld a, l
    xor h
    add a, #0x11
    ld (hl+), a
    ld a, h
    cp #0xC8
    jr nz, 2$

    ; Started with the LCD off: one block at once, the other at line 0's
    ; mode 0.
    ld a, #0x05
    call set_addresses
    ld a, #0x81
    ldh (rHDMA5), a
    ldh a, (rHDMA5)
    ld b, #0x00
    ld hl, #text_lcd_off
    call expect
    ld a, (0x8510)
    ld b, #0
    ld hl, #text_lcd_off_waits
    call expect
    ld a, #0x91
    ldh (rLCDC), a
    ld a, #1
    call wait_line
    ldh a, (rHDMA5)
    ld b, #0xFF
    ld hl, #text_lcd_on
    call expect

    ; HBlank copies started in mode 3 and in mode 2.
    ld a, #0x00
    ld bc, #10 << 8 | 3
    ld hl, #text_mode3
    call hblank_seven
    ld a, #0x01
    ld bc, #20 << 8 | 2
    ld hl, #text_mode2
    call hblank_seven

    ; Started in mode 0: one block at once.
    ld a, #0x02
    call set_addresses
    ld a, #30
    call wait_line
    call wait_mode3
    call wait_mode0
    ld a, #0x82
    ldh (rHDMA5), a
    ldh a, (rHDMA5)
    ld b, #0x01
    ld hl, #text_mode0
    call expect
    call wait_done
    ldh a, (rLY)
    ld b, #32
    ld hl, #text_mode0_line
    call expect

    ; Stopped after one block.
    ld a, #145
    call wait_line
    ld a, #0x03
    call set_addresses
    ld a, #0x83
    ldh (rHDMA5), a
    ldh a, (rHDMA5)
    ld b, #0x03
    ld hl, #text_vblank_start
    call expect
    ld a, #1
    call wait_line
    xor a
    ldh (rHDMA5), a
    ldh a, (rHDMA5)
    ld b, #0x82
    ld hl, #text_stopped
    call expect
    ld a, #10
    call wait_line
    ldh a, (rHDMA5)
    ld hl, #text_stopped_later
    call expect

    ; Halted from the vertical blank to line 5 (LY = LYC wakes it, IME 0).
    ld a, #145
    call wait_line
    ld a, #0x04
    call set_addresses
    ld a, #0x82
    ldh (rHDMA5), a
    ld a, #5
    ldh (rLYC), a
    ld a, #0x40
    ldh (rSTAT), a
    ld a, #0x02
    ldh (rIE), a
    xor a
    ldh (rIF), a
    halt
    nop
    xor a
    ldh (rSTAT), a
    ldh (rIE), a
    ldh (rIF), a
    ldh a, (rLY)
    ld b, #5
    ld hl, #text_woke
    call expect
    ldh a, (rHDMA5)
    ld b, #0x02
    ld hl, #text_halted
    call expect
    call wait_done
    ldh a, (rLY)
    ld b, #7
    ld hl, #text_halted_line
    call expect

    ; A general copy started in mode 3.
    ld a, #0x06
    call set_addresses
    ld a, #40
    call wait_line
    call wait_mode3
    xor a
    ldh (rHDMA5), a

    ; The rest with the LCD off.
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a

    ; The general copy's length.
    ld a, #0x07
    call set_addresses
    ld a, #0x05
    ldh (rTAC), a
    ld c, #0x56
    call timed_write
    ld e, a
    ld c, #0x55
    xor a
    call timed_write
    sub e
    ld b, #2
    ld hl, #text_one_block
    call expect
    ld c, #0x55
    ld a, #0x0F
    call timed_write
    sub e
    ld b, #32
    ld hl, #text_sixteen_blocks
    call expect

    ; VRAM as each case left it.
    ld hl, #0xC100
    ld de, #0x8000
    ld bc, #7 * 16
    call expect_block
    .asciz "VRAM after the HBlank copy started in mode 3"
    ld hl, #0xC200
    ld de, #0x8100
    ld bc, #7 * 16
    call expect_block
    .asciz "VRAM after the HBlank copy started in mode 2"
    ld hl, #0xC300
    ld de, #0x8200
    ld bc, #3 * 16
    call expect_block
    .asciz "VRAM after the HBlank copy started in mode 0"
    ld hl, #0xC400
    ld de, #0x8300
    ld bc, #16
    call expect_block
    .asciz "VRAM after the HBlank copy stopped after a block"
    ld a, (0x8310)
    ld b, #0
    ld hl, #text_stopped_vram
    call expect
    ld hl, #0xC500
    ld de, #0x8400
    ld bc, #3 * 16
    call expect_block
    .asciz "VRAM after the HBlank copy held by HALT"
    ld hl, #0xC600
    ld de, #0x8500
    ld bc, #2 * 16
    call expect_block
    .asciz "VRAM after the HBlank copy started with the LCD off"
    ld hl, #0xC700
    ld de, #0x8600
    ld bc, #16
    call expect_block
    .asciz "VRAM after the general copy started in mode 3"
    jp pass

; A: the case's page n.  Source 0xC100 + n x 0x100, destination 0x8000 +
; n x 0x100.
set_addresses:
    ld b, a
    add a, #0xC1
    ldh (rHDMA1), a
    xor a
    ldh (rHDMA2), a
    ld a, b
    add a, #0x80
    ldh (rHDMA3), a
    xor a
    ldh (rHDMA4), a
    ret

; A: the case's page, B: a line, C: a mode, HL: the case's name.  Starts an
; HBlank copy of 7 blocks as soon as the LCD shows the mode on the line,
; then polls HDMA5 until it reads 0xFF, keeping each new value, which must
; be 06 05 04 03 02 01 00 FF, the last block copied at the mode 0 of the
; line 6 after the first.
hblank_seven:
    push hl
    push bc
    call set_addresses
    pop bc
    ld a, b
    add a, #6
    ld (last_line), a
    ld a, b
    call wait_line
1$: ldh a, (rSTAT)
    and #3
    cp c
    jr nz, 1$
    ld a, #0x86
    ldh (rHDMA5), a
    ld hl, #seen
    ld d, #0xFE
2$: ldh a, (rHDMA5)
    cp d
    jr z, 2$
    ld d, a
    ld (hl+), a
    inc a
    jr nz, 2$
    ldh a, (rLY)
    ld (seen_line), a
    ld hl, #seen_wanted
    ld de, #seen
    ld bc, #8
    call expect_block
    .asciz "HDMA5 values while an HBlank copy of 7 blocks runs"
    ld a, (last_line)
    ld b, a
    ld a, (seen_line)
    pop hl
    jp expect

seen_wanted: .db 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0xFF

wait_done:
    ldh a, (rHDMA5)
    inc a
    jr nz, wait_done
    ret

wait_mode0:
    ldh a, (rSTAT)
    and #3
    jr nz, wait_mode0
    ret

wait_mode3:
    ldh a, (rSTAT)
    and #3
    cp #3
    jr nz, wait_mode3
    ret

; A: the byte written to 0xFF00 + C.  The system counter cleared, TIMA
; cleared, the write, then TIMA read: the time the write took, in counts
; of 4 M-cycles, plus a constant.
timed_write:
    ld b, a
    xor a
    ldh (rDIV), a
    ldh (rTIMA), a
    ld a, b
    ldh (c), a
    ldh a, (rTIMA)
    ret

text_lcd_off:        .asciz "HDMA5 after an HBlank copy of 2 blocks started with the LCD off"
text_lcd_off_waits:  .asciz "VRAM 0x8510 while the LCD stays off"
text_lcd_on:         .asciz "HDMA5 after line 0 with the LCD on"
text_mode3:          .asciz "LY as the copy started in mode 3 is done"
text_mode2:          .asciz "LY as the copy started in mode 2 is done"
text_mode0:          .asciz "HDMA5 after an HBlank copy of 3 blocks started in mode 0"
text_mode0_line:     .asciz "LY as the copy started in mode 0 is done"
text_vblank_start:   .asciz "HDMA5 after an HBlank copy of 4 blocks started in the vertical blank"
text_stopped:        .asciz "HDMA5 after a stop in line 1"
text_stopped_later:  .asciz "HDMA5 lines after the stop"
text_stopped_vram:   .asciz "VRAM 0x8310 after the stop"
text_woke:           .asciz "LY as HALT ends at LYC"
text_halted:         .asciz "HDMA5 after lines 0-4 halted"
text_halted_line:    .asciz "LY as the copy held by HALT is done"
text_one_block:      .asciz "TIMA counts a general copy of 1 block takes"
text_sixteen_blocks: .asciz "TIMA counts a general copy of 16 blocks takes"

    .area _DATA
seen: .ds 8
seen_line: .ds 1
last_line: .ds 1
