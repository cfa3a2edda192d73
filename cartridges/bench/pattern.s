; A test-pattern screen as a monochrome test suite shows it: a pattern of
; tiles drawn with a fine scroll on every line that changes every frame.
; Each of the nine bands of sixteen lines (two tile rows) has an SCX of its
; own, written in the horizontal blank of the line before the band: the
; LY=LYC interrupt of that line waits out its drawing first, so that no
; line is cut by the write.  The bands together make a wave that moves two
; steps and drifts right a pixel a frame; and eight sprites move across lines 64-71,
; every other one behind the background.  The game copies its shadow OAM by the OAM
; DMA every frame and does some work of its own.
    .include "hardware.inc"

    .globl screen_off, make_tiles, fill_map, fill_bytes, install_dma, game_work
    .globl next_frame, vblank_flag_isr, vblank_flag, map_mask

SPRITES    = 8
BAND_LINES = 16

    .area _HEADER (ABS)
    .org 0x40
    jp vblank_isr
    .org 0x48
    jp stat_isr
    .org 0x100
    nop
    jp start
    ; One period of a sine of amplitude 12 around 16, on a page of its own.
    .org 0x3F00
wave:
    .db 16, 16, 17, 17, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20
    .db 21, 21, 21, 21, 22, 22, 22, 22, 23, 23, 23, 23, 24, 24, 24, 24
    .db 24, 25, 25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 27, 27, 27, 27
    .db 27, 27, 27, 27, 27, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28
    .db 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 27, 27, 27, 27
    .db 27, 27, 27, 27, 27, 26, 26, 26, 26, 26, 26, 25, 25, 25, 25, 25
    .db 24, 24, 24, 24, 24, 23, 23, 23, 23, 22, 22, 22, 22, 21, 21, 21
    .db 21, 20, 20, 20, 19, 19, 19, 19, 18, 18, 18, 17, 17, 17, 17, 16
    .db 16, 16, 15, 15, 15, 15, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12
    .db 11, 11, 11, 11, 10, 10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8
    .db 8, 7, 7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5
    .db 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4
    .db 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5
    .db 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7
    .db 8, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11
    .db 11, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 15, 15, 15, 15, 16

    .area _OAM
shadow_oam: .ds 160

    .area _DATA
phase:       .ds 1

    .area _CODE
start:
    di
    ld sp, #0xFFFE
    call screen_off
    ld hl, #0x8000
    ld b, #64
    ld c, #0x00
    call make_tiles
    ld a, #63
    ld (map_mask), a
    ld hl, #0x9800
    ld de, #0x0104
    call fill_map
    ld hl, #shadow_oam
    ld bc, #160
    xor a
    call fill_bytes
    ; Sprite i: Y 80, X 12 + 20 i, tile 48 + i, behind when i is odd.
    ld hl, #shadow_oam
    ld c, #0
1$: ld a, #80
    ld (hl+), a
    ld a, c
    swap a
    ld b, a
    ld a, c
    add a, a
    add a, a
    add a, b
    add a, #12
    ld (hl+), a
    ld a, c
    add a, #48
    ld (hl+), a
    ld a, c
    rrca
    and #0x80
    ld (hl+), a
    inc c
    ld a, c
    cp #SPRITES
    jr nz, 1$
    call install_dma
    xor a
    ld (vblank_flag), a
    ld (phase), a
    ldh (rSCX), a
    ldh (rSCY), a
    ld a, #0xE4
    ldh (rBGP), a
    ldh (rOBP0), a
    ld a, #BAND_LINES - 1
    ldh (rLYC), a
    ld a, #0x40             ; the LY=LYC source
    ldh (rSTAT), a
    xor a
    ldh (rIF), a
    ld a, #0x03
    ldh (rIE), a
    ; display on, tiles at 0x8000, background map 0x9800, 8 x 8 sprites
    ; on, background on
    ld a, #0x93
    ldh (rLCDC), a
    ei

main_loop:
    call next_frame
    call move_sprites
    ld hl, #phase
    inc (hl)
    inc (hl)
    call game_work
    jr main_loop

; The next frame begins: band 0's SCX, and the interrupt before band 1.
vblank_isr:
    push af
    push hl
    xor a
    call band_scx
    ld a, #BAND_LINES - 1
    ldh (rLYC), a
    ld a, #1
    ld (vblank_flag), a
    pop hl
    pop af
    reti

; At the start of line LYC, the last of a band: once the line is drawn
; (about 40 M-cycles on), the next band's SCX, and the interrupt before the
; band after it (past the last band, LYC 143 + 16 is never met).
stat_isr:
    push af
    push hl
    ld a, #10
1$: dec a
    jr nz, 1$
    ldh a, (rLYC)
    inc a
    call band_scx
    ldh a, (rLYC)
    add a, #BAND_LINES
    ldh (rLYC), a
    pop hl
    pop af
    reti

; A: the band's first line.  SCX: the wave's step at that line plus the
; phase, plus the phase.  Changes HL.
band_scx:
    ld hl, #phase
    add a, (hl)
    ld l, a
    ld h, #>wave
    ld a, (phase)
    add a, (hl)
    ldh (rSCX), a
    ret

; Every sprite one pixel right.
move_sprites:
    ld hl, #shadow_oam + 1
    ld b, #SPRITES
1$: inc (hl)
    inc hl
    inc hl
    inc hl
    inc hl
    dec b
    jr nz, 1$
    ret
