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
    .globl load_scene

    .area _CODE
cartridge_title::
    .asciz "line rules"

main::
    call load_scene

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

; The background map (0x9800) blank; the window map (0x9C00): rows 0-3 of
; tiles 4, 5, 6 and 2, the rest blank.
scene_map_runs::
    .db 255, 0,  255, 0,  255, 0,  255, 0,  4, 0
    .db 32, 4,  32, 5,  32, 6,  32, 2
    .db 255, 0,  255, 0,  255, 0,  131, 0,  0

; Y, X, tile, attributes.
scene_sprites::
    .db (scene_sprites_end - scene_sprites - 1) / 4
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
scene_sprites_end:

; Each tile's row, the same for its eight rows: colour bit 0 of the eight
; pixels, then bit 1.
scene_tiles::
    .db (scene_tiles_end - scene_tiles - 1) / 2
    .db 0x00, 0x00      ; 0: colour 0
    .db 0xFF, 0xFF      ; 1: colour 3
    .db 0xFF, 0x00      ; 2: colour 1
    .db 0x00, 0xFF      ; 3: colour 2
    .db 0x0F, 0x00      ; 4: 0000 1111
    .db 0x00, 0x0F      ; 5: 0000 2222
    .db 0x0F, 0x0F      ; 6: 0000 3333
scene_tiles_end:
