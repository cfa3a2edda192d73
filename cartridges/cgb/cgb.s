; Colour-model banking (SVBK, VBK, HDMA into VRAM bank 1) and the double-speed
; switch, measured as loop passes per frame.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "cgb"

main::
    ld a, (boot_a)
    ld b, #0x11
    ld hl, #text_boot_a
    call expect

    ; What the colour registers read right after a write.
    ld hl, #read_back
1$: ld a, (hl+)
    or a
    jr z, 2$
    ld c, a
    ld a, (hl+)
    ldh (c), a
    ldh a, (c)
    ld b, (hl)
    inc hl
    push hl
    ld hl, #text_read_back
    call expect
    pop hl
    jr 1$
2$:
    ; Work RAM banks 1-7: a signature at 0xD000 and 0xDFFF of each.
    ld a, #7
3$: ldh (rSVBK), a
    ld (0xD000), a
    cpl
    ld (0xDFFF), a
    cpl
    dec a
    jr nz, 3$
    ld hl, #svbk_values
4$: ld a, (hl+)
    cp #0xFF
    jr z, 5$
    ldh (rSVBK), a
    ld b, (hl)
    inc hl
    push hl
    ld hl, #text_svbk
    ld a, (0xD000)
    call expect
    ld a, (0xF000)
    ld hl, #text_svbk_echo
    call expect
    ld a, b
    cpl
    ld b, a
    ld a, (0xDFFF)
    ld hl, #text_svbk
    call expect
    pop hl
    jr 4$
5$:
    ; VRAM banks: a signature at 0x8000 and 0x9FFF of each.  The CPU reads
    ; VRAM only while the LCD is not drawing from it: the display goes off
    ; (in the vertical blank) for the VRAM checks.
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    xor a
    ldh (rVBK), a
    ld a, #0x10
    ld (0x8000), a
    ld (0x9FFF), a
    ld a, #1
    ldh (rVBK), a
    ld a, #0x11
    ld (0x8000), a
    ld (0x9FFF), a
    ld hl, #vbk_values
6$: ld a, (hl+)
    cp #0xAA
    jr z, 7$
    ldh (rVBK), a
    ld b, (hl)
    inc hl
    push hl
    ld hl, #text_vbk
    ld a, (0x8000)
    call expect
    ld a, (0x9FFF)
    call expect
    pop hl
    jr 6$
7$:
    ; A general HDMA copy into VRAM bank 1: all 256 bytes in as the CPU goes
    ; on (it is held meanwhile), and bank 0 untouched; then an HBlank copy
    ; of one block started with the LCD off, copied at once.
    ldh a, (rHDMA5)
    ld b, #0xFF
    ld hl, #text_hdma5_reset
    call expect
    xor a
    ldh (rVBK), a
    ld hl, #0x8800
8$: ld a, #0xEE
    ld (hl+), a
    ld a, l
    or a
    jr nz, 8$
    ld hl, #0xC800
9$: ld a, l
    cpl
    ld (hl+), a
    ld a, l
    or a
    jr nz, 9$
    ld a, #1
    ldh (rVBK), a
    ld a, #0xC8
    ldh (rHDMA1), a
    xor a
    ldh (rHDMA2), a
    ld a, #0x88
    ldh (rHDMA3), a
    xor a
    ldh (rHDMA4), a
    ld a, #0x0F
    ldh (rHDMA5), a
    ld hl, #0xC800
    ld de, #0x8800
    ld bc, #0x100
    call expect_block
    .asciz "VRAM bank 1 after HDMA5 = 0x0F"
    ldh a, (rHDMA5)
    ld b, #0xFF
    ld hl, #text_hdma5_after
    call expect
    ld a, #0x80
    ldh (rHDMA5), a
    ldh a, (rHDMA5)
    ld hl, #text_hdma5_one
    call expect
    xor a
    ldh (rVBK), a
    ld hl, #0x8800
10$: ld a, (hl+)
    push hl
    ld b, #0xEE
    ld hl, #text_hdma_bank0
    call expect
    pop hl
    ld a, l
    or a
    jr nz, 10$
    ld a, #0x91
    ldh (rLCDC), a

    ; Double speed: twice the loop passes per frame, and back.
    call frame_passes
    push bc
    ld a, #0x01
    call switch_speed
    ldh a, (rKEY1)
    ld b, #0xFE
    ld hl, #text_key1
    call expect
    call frame_passes
    pop de
    push de
    ld h, b
    ld l, c
    srl h
    rr l
    call check_passes
    ld a, #0x81
    call switch_speed
    call frame_passes
    pop de
    ld h, b
    ld l, c
    call check_passes
    jp pass

; A: KEY1 with bit 0 set to prepare the switch and bit 7 the speed now.
; STOP with a switch prepared changes the speed and goes on.
switch_speed:
    ldh (rKEY1), a
    stop
    ret

; DE: passes at normal speed, HL: passes now, halved after a switch to double
; speed.  They must agree within 32; BC: the passes as measured, reported
; with DE when they do not.
check_passes:
    ld a, l
    sub e
    ld l, a
    ld a, h
    sbc d
    ld h, a
    push bc
    ld bc, #32
    add hl, bc
    pop bc
    ld a, h
    or a
    jr nz, 1$
    ld a, l
    cp #65
    ret c
1$: ld hl, #text_passes
    call print_str
    ld a, d
    call print_hex
    ld a, e
    call print_hex
    ld hl, #text_passes_now
    call print_str
    ld a, b
    call print_hex
    ld a, c
    call print_hex
    jp stop_failed

; Register (low byte of its address), a value written to it and what it
; then reads, ending in 0: KEY1 the speed and the prepared bit under bits 6-1
; as 1, VBK the bank under 0xFE, SVBK the three bits written under 0xF8,
; BCPS/OCPS the index and auto-increment bit with bit 6 as 1, BCPD/OCPD
; (written without auto-increment) the palette byte at the index, HDMA1 0xFF.
read_back:
    .db rKEY1, 0x00, 0x7E,  rKEY1, 0xFF, 0x7F,  rKEY1, 0x00, 0x7E
    .db rVBK, 0x00, 0xFE,  rSVBK, 0x01, 0xF9,  rSVBK, 0x00, 0xF8
    .db rBCPS, 0x80, 0xC0,  rBCPS, 0x05, 0x45,  rBCPD, 0x7C, 0x7C
    .db rOCPS, 0xBF, 0xFF,  rOCPS, 0x3A, 0x7A,  rOCPD, 0x2A, 0x2A
    .db rHDMA1, 0xC0, 0xFF,  0

; SVBK value and the bank it selects, ending in 0xFF.
svbk_values:
    .db 1, 1,  2, 2,  3, 3,  4, 4,  5, 5,  6, 6,  7, 7
    .db 0, 1,  8, 1,  0x0F, 7,  0xFA, 2,  0xFF

; VBK value and the signature of the bank it selects, ending in 0xAA.
vbk_values:
    .db 0, 0x10,  1, 0x11,  2, 0x10,  0xFF, 0x11,  0xAA

text_boot_a:      .asciz "A at start"
text_read_back:   .asciz "colour register read right after a write"
text_svbk:        .asciz "work RAM bank signature at 0xD000 and 0xDFFF"
text_svbk_echo:   .asciz "work RAM bank signature at the echo 0xF000"
text_vbk:         .asciz "VRAM bank signature at 0x8000 and 0x9FFF"
text_hdma5_reset: .asciz "HDMA5 after reset"
text_hdma5_after: .asciz "HDMA5 after a transfer"
text_hdma5_one:   .asciz "HDMA5 after a one-block transfer"
text_hdma_bank0:  .asciz "VRAM bank 0 after HDMA into bank 1"
text_key1:        .asciz "KEY1 after the speed switch"
text_passes:      .asciz "Failed: loop passes per frame at normal speed "
text_passes_now:  .asciz ", after the speed switch "
