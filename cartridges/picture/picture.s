; A still picture for checking what reaches the screen: the background in
; four vertical bands of 40 columns (shades 0, 1, 2, 3 from the left), the
; window over the lower right quarter (from column 80, line 72) as a
; checkerboard of 4x4 squares, shade 3 first, and two hollow 8x8 squares as
; sprites, at column 16 and column 56 of line 16: the first drawn through
; OBP0 in shade 3, the second through OBP1 in shade 0.  Then it loops.
    .include "hardware.inc"
    .include "entry.inc"
start:
    di
    ld sp, #0xFFFE
    ; Switch the LCD off at the start of the vertical blank, to fill VRAM.
1$: ldh a, (rLY)
    cp #144
    jr nz, 1$
    xor a
    ldh (rLCDC), a

    ; Tiles 0-5 at 0x8000.
    ld hl, #0x8000
    ld de, #tiles
    ld bc, #tiles_end - tiles
2$: ld a, (de)
    ld (hl+), a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, 2$

    ; Background map 0x9800: each row of 32 is tiles 0,1,2,3 five times each,
    ; then 12 of tile 0.  Window map 0x9C00: tile 4 everywhere.
    ld hl, #0x9800
    ld c, #32
3$: ld de, #map_row
    ld b, #32
4$: ld a, (de)
    ld (hl+), a
    inc de
    dec b
    jr nz, 4$
    dec c
    jr nz, 3$
    ld bc, #0x0400
5$: ld a, #4
    ld (hl+), a
    dec bc
    ld a, b
    or c
    jr nz, 5$

    ; OAM: the two squares, then 38 entries with Y = 0 (never drawn).
    ld hl, #0xFE00
    ld de, #sprites
    ld b, #8
6$: ld a, (de)
    ld (hl+), a
    inc de
    dec b
    jr nz, 6$
    xor a
    ld b, #152
7$: ld (hl+), a
    dec b
    jr nz, 7$

    ld a, #0xE4         ; colours 0-3 as shades 0-3
    ldh (rBGP), a
    ldh (rOBP0), a
    ld a, #0x1B         ; colour 3 as shade 0
    ldh (rOBP1), a
    xor a
    ldh (rSCX), a
    ldh (rSCY), a
    ld a, #72
    ldh (rWY), a
    ld a, #87           ; column 80
    ldh (rWX), a
    ; Display on, window map 0x9C00, window on, tiles at 0x8000,
    ; background map 0x9800, 8x8 sprites on, background on.
    ld a, #0xF3
    ldh (rLCDC), a
8$: jr 8$

map_row:
    .db 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3
    .db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

sprites:
    .db 16 + 16, 16 + 8, 5, 0x00      ; column 16, line 16, OBP0
    .db 16 + 16, 56 + 8, 5, 0x10      ; column 56, line 16, OBP1

; Two bytes per row: colour bit 0 of the eight pixels, then bit 1.
tiles:
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00     ; 0: colour 0
    .db 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    .db 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00     ; 1: colour 1
    .db 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00
    .db 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF     ; 2: colour 2
    .db 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF
    .db 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF     ; 3: colour 3
    .db 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
    .db 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0     ; 4: 4x4 checker,
    .db 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F     ;    colour 3 first
    .db 0xFF, 0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81     ; 5: hollow square,
    .db 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF, 0xFF     ;    colour 3
tiles_end:
