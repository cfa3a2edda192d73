; Colour 0 of a colour-mode tile, as a still picture that the suite checks
; pixel by pixel (tests/video/scenes_test.cpp).  Every tile row is tile 4,
; colour 0 in its left four columns and colour 1 in its right four, or
; tile 0 (colour 0 throughout); a tile's colour 0 shows its own palette's
; colour 0.  Background palettes 0-2 are written; palette 3 never is and
; keeps the start-up white.
;   lines 0-15:  tile 4 in map columns 0-4 in palette 1, 5-9 palette 2,
;                10-14 palette 3; palette 0 from there on.  A sprite behind
;                the background (lines 4-11, columns 4-11) shows through
;                colour 0 only.
;   lines 16-31: tile 4 in map columns 0-4 with attribute bit 7 (palette
;                2): a sprite in front of the background (lines 20-27,
;                columns 4-11) shows over its colour 0 only.  Tile 0 of
;                palette 0 elsewhere, also below line 31.
;   lines 80-143: the window from column 80 (WY 80, WX 87), tile 4 in
;                palette 1: a sprite behind the background (lines 84-91,
;                columns 84-91) shows through its colour 0 only.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl lcd_off, copy_bytes, fill_bytes

    .area _CODE
cartridge_title::
    .asciz "colour zero"

main::
    call lcd_off
    ld hl, #0x8000
    ld de, #tiles
    ld bc, #tiles_end - tiles
    call copy_bytes
    ; Tile numbers in bank 0: map rows 0-3 as the picture says, tile 0 for
    ; the rest of the background, tile 4 for the whole window map.
    ld hl, #0x9800
    ld de, #map_rows
    ld bc, #4 * 32
    call copy_bytes
    ld e, #0
    ld bc, #0x0400 - 4 * 32
    call fill_bytes
    ld e, #4
    ld bc, #0x0400
    call fill_bytes
    ; Attributes in bank 1, at the same addresses.
    ld a, #1
    ldh (rVBK), a
    ld hl, #0x9800
    ld de, #map_attributes
    ld bc, #4 * 32
    call copy_bytes
    ld e, #0
    ld bc, #0x0400 - 4 * 32
    call fill_bytes
    ld e, #1
    ld bc, #0x0400
    call fill_bytes
    xor a
    ldh (rVBK), a

    ld hl, #0xFE00
    ld de, #sprites
    ld bc, #sprites_end - sprites
    call copy_bytes
    ld e, #0
    ld bc, #0xFEA0 - (0xFE00 + sprites_end - sprites)
    call fill_bytes

    ; Background palettes 0-2 and object palette 0, from index 0 up.
    ld a, #0x80
    ldh (rBCPS), a
    ld hl, #bg_colours
    ld b, #bg_colours_end - bg_colours
1$: ld a, (hl+)
    ldh (rBCPD), a
    dec b
    jr nz, 1$
    ld a, #0x80
    ldh (rOCPS), a
    ld b, #obj_colours_end - obj_colours
2$: ld a, (hl+)
    ldh (rOCPD), a
    dec b
    jr nz, 2$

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

map_rows:
    .db 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4
    .db 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4
    .db 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4
    .db 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4
    .db 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

map_attributes:
    .db 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0x82, 0x82, 0x82, 0x82, 0x82, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0x82, 0x82, 0x82, 0x82, 0x82, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

; Y, X, tile, attributes (object palette 0).
sprites:
    .db 16 + 4, 8 + 4, 1, 0x80      ; behind, over the palette 1 tiles
    .db 16 + 20, 8 + 4, 1, 0x00     ; in front, over the bit 7 tiles
    .db 16 + 84, 8 + 84, 1, 0x80    ; behind, over the window
sprites_end:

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

tiles:
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00     ; 0: colour 0
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    .db 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00     ; 1: colour 1
    .db 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00     ; 2, 3: unused
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    .db 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00     ; 4: 0000 1111
    .db 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00, 0x0F, 0x00
tiles_end:
