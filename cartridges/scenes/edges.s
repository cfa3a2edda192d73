; Sprites cut by the screen's left and top edges, and the window's Y
; condition, as a still picture that the suite checks pixel by pixel
; (tests/video/scenes_test.cpp).  Built twice: monochrome with 8x8 sprites
; (BGP and OBP0 show colour n as shade n) and colour with 8x16 sprites (BG
; and OBJ palette 0: white, light, dark, black).  The background is colour 0
; throughout; sprites are colour 3 throughout.
;   entries 0-7:  Y = 1, 3, ..., 15, at columns 8 + 16i to 15 + 16i: each
;                 shows its rows that are on screen, lines 0 to Y - 17 + H
;                 (H the sprite height).
;   entries 8-14: X = 1 to 7, from line 24 + 16j: each shows its X columns
;                 that are on screen, columns 0 to X - 1.
;   the window (colour 1 throughout, from column 0): every frame WY is 160 as
;   the frame begins, 16 once LY has passed 16 (at line 48), and 96 ahead of
;   LY (at line 80): the window shows from line 96 on only.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl load_scene, write_port

    .area _CODE
cartridge_title::
    .asciz "edges"

main::
    call load_scene
    ld a, #0xE4
    ldh (rBGP), a
    ldh (rOBP0), a
    xor a
    ldh (rSCX), a
    ldh (rSCY), a
    ld a, #7
    ldh (rWX), a
    ld a, #160
    ldh (rWY), a
    ; Display on, window map 0x9C00, window on, tiles at 0x8000, background
    ; map 0x9800, sprites on, background on; 8x16 sprites in colour mode.
    ld b, #0xF3
    ld a, (boot_a)
    cp #0x11
    jr nz, 1$
    ld a, #0x80
    ldh (rBCPS), a
    ldh (rOCPS), a
    ld c, #rBCPD
    ld hl, #palette
    ld b, #8
    call write_port
    ld c, #rOCPD
    ld hl, #palette
    ld b, #8
    call write_port
    ld b, #0xF7
1$: ld a, b
    ldh (rLCDC), a

frame:
    ld a, #48
    call wait_line
    ld a, #16
    ldh (rWY), a
    ld a, #80
    call wait_line
    ld a, #96
    ldh (rWY), a
    ld a, #144
    call wait_line
    ld a, #160
    ldh (rWY), a
    jr frame

palette:
    .dw 0x7FFF, 0x56B5, 0x294A, 0x0000

; The background map (0x9800) tile 0, the window map (0x9C00) tile 1.
scene_map_runs::
    .db 255, 0,  255, 0,  255, 0,  255, 0,  4, 0
    .db 255, 1,  255, 1,  255, 1,  255, 1,  4, 1,  0

; Y, X, tile, attributes.
scene_sprites::
    .db (scene_sprites_end - scene_sprites - 1) / 4
    .db 1, 8 + 8, 2, 0
    .db 3, 8 + 24, 2, 0
    .db 5, 8 + 40, 2, 0
    .db 7, 8 + 56, 2, 0
    .db 9, 8 + 72, 2, 0
    .db 11, 8 + 88, 2, 0
    .db 13, 8 + 104, 2, 0
    .db 15, 8 + 120, 2, 0
    .db 16 + 24, 1, 2, 0
    .db 16 + 40, 2, 2, 0
    .db 16 + 56, 3, 2, 0
    .db 16 + 72, 4, 2, 0
    .db 16 + 88, 5, 2, 0
    .db 16 + 104, 6, 2, 0
    .db 16 + 120, 7, 2, 0
scene_sprites_end:

; Each tile's row, the same for its eight rows: colour bit 0 of the eight
; pixels, then bit 1.
scene_tiles::
    .db (scene_tiles_end - scene_tiles - 1) / 2
    .db 0x00, 0x00      ; 0: colour 0
    .db 0xFF, 0x00      ; 1: colour 1
    .db 0xFF, 0xFF      ; 2: colour 3
    .db 0xFF, 0xFF      ; 3: colour 3 (the lower half of a tall sprite)
scene_tiles_end:
