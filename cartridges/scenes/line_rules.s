; The monochrome rules of a line, as a still picture that the suite checks
; pixel by pixel (tests/video/scenes_test.cpp).  BGP, OBP0 and OBP1 show
; colour n as shade n; the background is colour 0 throughout.
;   lines 8-15:  eleven sprites of shade 3 on one line, 14 columns apart from
;                column 0: only the first ten are drawn.
;   lines 32-39: two sprites overlapping, entry 11 (shade 1, columns 40-47)
;                and entry 12 (shade 2, columns 44-51): the one with the
;                smaller X, entry 11, is on top.
;   lines 40-47: the same with the OAM order the other way round: entry 16
;                (shade 2, columns 44-51) and entry 17 (shade 1, columns
;                40-47): the smaller X, entry 17, is on top.
;   lines 48-55: entries 13 (shade 1) and 14 (shade 2) at the same X,
;                columns 40-47: the lower OAM index, entry 13, is on top.
;   lines 64-143: the window from column 0 (WX 7, WY 64).  Its map rows are
;                tile 4 (colour 0, then 1, four columns each), 5 (0, then 2),
;                6 (0, then 3) and 2 (colour 1), then blank.  It is hidden on
;                lines 72-79 (WX 200) and 88-95 (LCDC bit 5 clear); its own
;                line counter goes on where it left off, so lines 80-87 show
;                its rows 8-15, lines 96-103 rows 16-23, lines 104-111 rows
;                24-31.
;   lines 64-71: a sprite behind the background (entry 15, shade 3, columns
;                16-23) shows through the window's colour 0 only.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl lcd_off, copy_bytes, fill_bytes

    .area _CODE
cartridge_title::
    .asciz "line rules"

main::
    call lcd_off
    ld hl, #0x8000
    ld de, #tiles
    ld bc, #tiles_end - tiles
    call copy_bytes
    ld hl, #0x9800          ; background map: tile 0
    ld e, #0
    ld bc, #0x0400
    call fill_bytes
    ld de, #window_rows     ; window map at 0x9C00: rows of one tile each
1$: ld a, (de)
    inc de
    push de
    ld e, a
    ld bc, #32
    call fill_bytes
    pop de
    ld a, h
    cp #0xA0
    jr nz, 1$
    ld hl, #0xFE00
    ld de, #sprites
    ld bc, #sprites_end - sprites
    call copy_bytes
    ld e, #0                ; the other entries off every line
    ld bc, #0xFEA0 - (0xFE00 + sprites_end - sprites)
    call fill_bytes

    ld a, #0xE4
    ldh (rBGP), a
    ldh (rOBP0), a
    ldh (rOBP1), a
    xor a
    ldh (rSCX), a
    ldh (rSCY), a
    ld a, #64
    ldh (rWY), a
    ld a, #7
    ldh (rWX), a
    ; Display on, window map 0x9C00, window on, tiles at 0x8000,
    ; background map 0x9800, 8x8 sprites on, background on.
    ld a, #0xF3
    ldh (rLCDC), a

    ; Every frame: the window hidden and shown again by WX, then by LCDC
    ; bit 5.  Each write lands early in its line, which is drawn whole at
    ; its end.
frame:
    ld a, #72
    call wait_line
    ld a, #200
    ldh (rWX), a
    ld a, #80
    call wait_line
    ld a, #7
    ldh (rWX), a
    ld a, #88
    call wait_line
    ld a, #0xD3
    ldh (rLCDC), a
    ld a, #96
    call wait_line
    ld a, #0xF3
    ldh (rLCDC), a
    ld a, #144
    call wait_line
    jr frame

; Window map rows 0-3; the rest (to 0x9FFF) blank.
window_rows:
    .db 4, 5, 6, 2
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

; Y, X, tile, attributes.
sprites:
    .db 16 + 8, 8 + 0, 1, 0         ; 0-10: one line, 14 columns apart
    .db 16 + 8, 8 + 14, 1, 0
    .db 16 + 8, 8 + 28, 1, 0
    .db 16 + 8, 8 + 42, 1, 0
    .db 16 + 8, 8 + 56, 1, 0
    .db 16 + 8, 8 + 70, 1, 0
    .db 16 + 8, 8 + 84, 1, 0
    .db 16 + 8, 8 + 98, 1, 0
    .db 16 + 8, 8 + 112, 1, 0
    .db 16 + 8, 8 + 126, 1, 0
    .db 16 + 8, 8 + 140, 1, 0       ; the eleventh
    .db 16 + 32, 8 + 40, 2, 0       ; 11: smaller X
    .db 16 + 32, 8 + 44, 3, 0       ; 12
    .db 16 + 48, 8 + 40, 2, 0       ; 13: same X, lower index
    .db 16 + 48, 8 + 40, 3, 0       ; 14
    .db 16 + 64, 8 + 16, 1, 0x80    ; 15: behind the background
    .db 16 + 40, 8 + 44, 3, 0       ; 16
    .db 16 + 40, 8 + 40, 2, 0       ; 17: smaller X, higher index
sprites_end:

; Two bytes per row: colour bit 0 of the eight pixels, then bit 1.
tiles:
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00     ; 0: colour 0
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    .db 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF     ; 1: colour 3
    .db 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
    .db 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00     ; 2: colour 1
    .db 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00
    .db 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF     ; 3: colour 2
    .db 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF
    .db 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00     ; 4: 0000 1111
    .db 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00
    .db 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F     ; 5: 0000 2222
    .db 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F
    .db 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F     ; 6: 0000 3333
    .db 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F
tiles_end:
