; Demo scenery, kept in ROM bank 2: the background and window maps, their
; colour attributes and the colour palettes, with the routines that write
; them (run with bank 2 shown).
    .include "hardware.inc"

    .globl build_maps, load_palettes

    ; A colour of the colour model: 5 bits each of red, green and blue.
    .macro rgb r, g, b
    .dw (r) | ((g) << 5) | ((b) << 10)
    .endm

SKY_ROWS   = 8
GROUND_ROW = 9
MAP_ROWS   = 32

    .area _CODE_2
; Background map at 0x9800: a sky of scattered stars (rows 0-7), a row of
; mountains, then a checkered ground of 2 x 2 tiles.  The window map row at
; 0x9C00 is cleared to spaces.  A: non-zero in colour mode, where VRAM bank 1
; gets the attributes: sky palette 0, mountains 1, ground 2 and 3, the
; window palette 7.
build_maps:
    push af
    xor a
    ldh (rVBK), a
    ld hl, #0x9800
    ld c, #0
1$: ld b, #0
2$: call map_tile
    ld (hl+), a
    inc b
    ld a, b
    cp #32
    jr nz, 2$
    inc c
    ld a, c
    cp #MAP_ROWS
    jr nz, 1$
    ld hl, #0x9C00
    ld b, #32
3$: ld a, #0x20
    ld (hl+), a
    dec b
    jr nz, 3$
    pop af
    or a
    ret z
    ld a, #1
    ldh (rVBK), a
    ld hl, #0x9800
    ld c, #0
4$: call row_palette
    ld b, #32
5$: ld (hl+), a
    dec b
    jr nz, 5$
    inc c
    ld a, c
    cp #MAP_ROWS
    jr nz, 4$
    ld hl, #0x9C00
    ld b, #32
    ld a, #7
6$: ld (hl+), a
    dec b
    jr nz, 6$
    xor a
    ldh (rVBK), a
    ret

; B: column, C: row.  Returns A: the tile.  Keeps BC and HL.
map_tile:
    ld a, c
    cp #SKY_ROWS
    jr c, 1$
    jr z, 2$
    ; ground: ((column / 2) XOR (row / 2)) picks the light or dark tile
    ld a, b
    xor c
    and #0x02
    rrca
    add a, #5
    ret
1$: ; sky: a star pattern from column x 7 + row x 13
    push hl
    ld a, b
    add a, a
    add a, a
    add a, a
    sub b
    ld l, a
    ld a, c
    swap a
    sub c
    sub c
    sub c
    add a, l
    and #0x0F
    ld hl, #sky_tiles
    add a, l
    ld l, a
    ld a, h
    adc a, #0
    ld h, a
    ld a, (hl)
    pop hl
    ret
2$: ; mountains: rising and falling tiles in turn
    ld a, b
    and #1
    ld a, #4
    ret z
    ld a, #7
    ret

; C: row.  Returns A: its palette.
row_palette:
    ld a, c
    cp #SKY_ROWS
    jr c, 1$
    jr z, 2$
    cp #GROUND_ROW + 4
    ld a, #2
    ret c
    inc a
    ret
1$: xor a
    ret
2$: ld a, #1
    ret

sky_tiles:
    .db 0, 1, 0, 0, 3, 0, 2, 0, 0, 3, 0, 1, 0, 0, 0, 3

; All eight background and eight object palettes, through the auto-
; incrementing palette index registers.
load_palettes:
    ld hl, #palettes
    ld a, #0x80
    ldh (rBCPS), a
    ld b, #64
1$: ld a, (hl+)
    ldh (rBCPD), a
    dec b
    jr nz, 1$
    ld a, #0x80
    ldh (rOCPS), a
    ld b, #64
2$: ld a, (hl+)
    ldh (rOCPD), a
    dec b
    jr nz, 2$
    ret

palettes:
    ; background 0: night sky and stars
    rgb 2, 3, 10
    rgb 16, 16, 22
    rgb 28, 28, 31
    rgb 31, 28, 10
    ; background 1: mountains
    rgb 2, 3, 10
    rgb 6, 18, 6
    rgb 2, 10, 3
    rgb 14, 26, 10
    ; background 2: near ground
    rgb 2, 3, 10
    rgb 18, 11, 5
    rgb 11, 6, 3
    rgb 26, 20, 10
    ; background 3: far ground
    rgb 2, 3, 10
    rgb 22, 15, 8
    rgb 14, 9, 5
    rgb 30, 24, 14
    ; backgrounds 4-6: unused
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    rgb 0, 0, 0
    ; background 7: the status bar
    rgb 0, 0, 6
    rgb 10, 10, 20
    rgb 20, 20, 28
    rgb 31, 31, 31
    ; objects 0-3: the ship's four colourings (body, outline, cockpit)
    rgb 0, 0, 0
    rgb 24, 24, 28
    rgb 4, 4, 10
    rgb 8, 20, 31
    rgb 0, 0, 0
    rgb 31, 10, 8
    rgb 10, 2, 2
    rgb 31, 28, 10
    rgb 0, 0, 0
    rgb 8, 26, 8
    rgb 2, 8, 2
    rgb 28, 31, 28
    rgb 0, 0, 0
    rgb 31, 22, 4
    rgb 12, 6, 0
    rgb 31, 31, 31
    ; object 4: shots
    rgb 0, 0, 0
    rgb 31, 20, 0
    rgb 31, 26, 8
    rgb 31, 31, 16
    ; objects 5-7: orbs
    rgb 0, 0, 0
    rgb 28, 8, 28
    rgb 10, 2, 12
    rgb 31, 24, 31
    rgb 0, 0, 0
    rgb 8, 24, 31
    rgb 2, 6, 14
    rgb 28, 31, 31
    rgb 0, 0, 0
    rgb 31, 31, 8
    rgb 12, 10, 0
    rgb 31, 31, 28
