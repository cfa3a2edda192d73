; Colour 0 of a colour-mode tile, as a still picture that the suite checks
; pixel by pixel (tests/video/scenes_test.cpp).  Every tile is tile 2,
; colour 0 in its left four columns and colour 1 in its right four, or
; tile 0 (colour 0 throughout); a tile's colour 0 shows its own palette's
; colour 0.  The sprites are tile 1, colour 1.  Background palettes 0-2
; are written; palette 3 never is and keeps the start-up white.
;   lines 0-15:  tile 2 in map columns 0-4 in palette 1, 5-9 palette 2,
;                10-14 palette 3; palette 0 from there on.  A sprite behind
;                the background (lines 4-11, columns 4-11) shows through
;                colour 0 only.
;   lines 16-31: tile 2 in map columns 0-4 with attribute bit 7 (palette
;                2): a sprite in front of the background (lines 20-27,
;                columns 4-11) shows over its colour 0 only.  Tile 0 of
;                palette 0 elsewhere, also below line 31.
;   lines 80-143: the window from column 80 (WY 80, WX 87), tile 2 in
;                palette 1: a sprite behind the background (lines 84-91,
;                columns 84-91) shows through its colour 0 only.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl load_scene, fill_runs, write_port

    .area _CODE
cartridge_title::
    .asciz "colour zero"

main::
    call load_scene
    ld a, #1                ; attributes: VRAM bank 1, the same addresses
    ldh (rVBK), a
    ld hl, #0x9800
    ld de, #attribute_runs
    call fill_runs
    xor a
    ldh (rVBK), a
    ; Background palettes 0-2 and object palette 0, from index 0 up.
    ld a, #0x80
    ldh (rBCPS), a
    ldh (rOCPS), a
    ld c, #rBCPD
    ld hl, #bg_colours
    ld b, #bg_colours_end - bg_colours
    call write_port
    ld c, #rOCPD
    ld b, #obj_colours_end - obj_colours
    call write_port

    xor a
    ldh (rSCX), a
    ldh (rSCY), a
    ld a, #80
    ldh (rWY), a
    ld a, #87
    ldh (rWX), a
    ; Display on, window map 0x9C00, window on, tiles at 0x8000,
    ; background map 0x9800, 8x8 sprites on, master priority on.
    ld a, #0xF3
    ldh (rLCDC), a
3$: jr 3$

; The background map (0x9800): rows 0 and 1 tile 2, rows 2 and 3 tile 2 in
; columns 0-4, tile 0 elsewhere; the window map (0x9C00) tile 2.
scene_map_runs::
    .db 64, 2,  5, 2,  27, 0,  5, 2,  27, 0
    .db 255, 0,  255, 0,  255, 0,  131, 0
    .db 255, 2,  255, 2,  255, 2,  255, 2,  4, 2,  0
; Their attributes: rows 0 and 1 palettes 1, 2, 3 for five columns each,
; rows 2 and 3 palette 2 with bit 7 in columns 0-4, palette 0 elsewhere;
; the window palette 1.
attribute_runs:
    .db 5, 1,  5, 2,  5, 3,  17, 0,  5, 1,  5, 2,  5, 3,  17, 0
    .db 5, 0x82,  27, 0,  5, 0x82,  27, 0
    .db 255, 0,  255, 0,  255, 0,  131, 0
    .db 255, 1,  255, 1,  255, 1,  255, 1,  4, 1,  0

; Y, X, tile, attributes (object palette 0).
scene_sprites::
    .db (scene_sprites_end - scene_sprites - 1) / 4
    .db 16 + 4, 8 + 4, 1, 0x80      ; behind, over the palette 1 tiles
    .db 16 + 20, 8 + 4, 1, 0x00     ; in front, over the bit 7 tiles
    .db 16 + 84, 8 + 84, 1, 0x80    ; behind, over the window
scene_sprites_end:

; Colours as the console stores them: red bits 0-4, green 5-9, blue 10-14,
; low byte first.  Palette 0: black, red, green, blue; 1: magenta, cyan,
; yellow, grey; 2: dark red, dark green, dark blue, white.
bg_colours:
    .dw 0x0000, 0x001F, 0x03E0, 0x7C00
    .dw 0x7C1F, 0x7FE0, 0x03FF, 0x4210
    .dw 0x0010, 0x0200, 0x4000, 0x7FFF
bg_colours_end:
; Object palette 0: colour 1 light grey.
obj_colours:
    .dw 0x0000, 0x3DEF, 0x0000, 0x0000
obj_colours_end:

; Tiles 0, 1 and 2 by the row all eight of their rows repeat (low byte,
; high byte): colour 0; colour 1; colour 0 on the left, 1 on the right.
scene_tiles::
    .db (scene_tiles_end - scene_tiles - 1) / 2
    .db 0x00, 0x00,  0xFF, 0x00,  0x0F, 0x00
scene_tiles_end:
