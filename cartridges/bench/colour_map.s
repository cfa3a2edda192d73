; A colour game's scrolling map, as a city builder shows it: the background
; scrolls one pixel right every frame and one down every other, over a map
; whose attributes vary from tile to tile (all eight palettes, both tile
; banks, both flips; two rows over the sprites), and every eighth frame the
; game writes the column about to scroll in afresh, tiles and attributes.
; Forty 8 x 16 sprites in four bands of ten, each band on sixteen lines with
; ten sprites on each of them, move a pixel a frame, the bands in turn
; right and left, over all eight object palettes, one sprite of each band
; behind the background.  The game copies its shadow OAM by the OAM DMA
; every frame and does some work of its own.
    .include "hardware.inc"

    .globl screen_off, make_tiles, fill_map, fill_bytes, install_dma, game_work
    .globl next_frame, vblank_flag_isr, vblank_flag, map_mask

BANDS = 4

    .area _HEADER (ABS)
    .org 0x40
    jp vblank_flag_isr
    .org 0x100
    nop
    jp start

    .area _OAM
shadow_oam: .ds 160

    .area _DATA
frame:       .ds 1

    .area _CODE
start:
    di
    ld sp, #0xFFFE
    call screen_off
    ; Tiles in both banks, the map in bank 0, its attributes in bank 1.
    ld a, #1
    ldh (rVBK), a
    ld hl, #0x8000
    ld b, #128
    ld c, #0x5A
    call make_tiles
    ld a, #0x6F             ; palette, bank, both flips; no priority
    ld (map_mask), a
    ld hl, #0x9800
    ld de, #0x0B25
    call fill_map
    ld hl, #0x9800 + 10 * 32
    ld b, #64
1$: set 7, (hl)
    inc hl
    dec b
    jr nz, 1$
    xor a
    ldh (rVBK), a
    ld hl, #0x8000
    ld b, #128
    ld c, #0x11
    call make_tiles
    ld a, #127
    ld (map_mask), a
    ld hl, #0x9800
    ld de, #0x0107
    call fill_map
    call load_palettes
    call place_sprites
    call install_dma
    xor a
    ld (frame), a
    ld (vblank_flag), a
    ldh (rSCX), a
    ldh (rSCY), a
    ldh (rIF), a
    ld a, #0x01
    ldh (rIE), a
    ; display on, tiles at 0x8000, background map 0x9800, 8 x 16 sprites
    ; on, background priority on
    ld a, #0x97
    ldh (rLCDC), a
    ei

main_loop:
    call next_frame
    call scroll
    call move_sprites
    call game_work
    jr main_loop

; In the vertical blank: SCX one more, SCY one more every other frame, and
; every eighth frame the map column 21 tiles right of the screen's left
; one, its 19 rows from the screen's top one down, written afresh.
scroll:
    ld hl, #frame
    inc (hl)
    ldh a, (rSCX)
    inc a
    ldh (rSCX), a
    bit 0, (hl)
    jr z, 1$
    ldh a, (rSCY)
    inc a
    ldh (rSCY), a
1$: ld a, (hl)
    and #7
    ret nz
    ld c, (hl)              ; what the column's entries start from
    ; HL: 0x9800 + (SCY / 8) * 32 + (SCX / 8 + 21) & 31
    ldh a, (rSCY)
    and #0xF8
    ld l, a
    ld h, #0
    add hl, hl
    add hl, hl
    ldh a, (rSCX)
    rrca
    rrca
    rrca
    add a, #21
    and #31
    or l
    ld l, a
    ld de, #0x9800
    add hl, de
    ld b, #19
2$: xor a
    ldh (rVBK), a
    ld a, c
    and #127
    ld (hl), a
    ld a, #1
    ldh (rVBK), a
    ld a, c
    and #0x6F
    ld (hl), a
    ld a, c
    add a, #13
    ld c, a
    ; one row down, wrapping within the map's 1 KiB
    ld a, l
    add a, #32
    ld l, a
    jr nc, 3$
    inc h
    ld a, h
    cp #0x9C
    jr nz, 3$
    ld h, #0x98
3$: dec b
    jr nz, 2$
    xor a
    ldh (rVBK), a
    ret

; Band k's sprites: Y 24 + 36 k, X 8 + 16 i for i = 0-9, tile 2 i, palette
; i & 7, mirrored when i is odd, the last of them behind the background.
place_sprites:
    ld hl, #shadow_oam
    ld d, #24               ; Y
    ld b, #BANDS
1$: ld c, #0                ; i
2$: ld a, d
    ld (hl+), a
    ld a, c
    swap a
    add a, #8
    ld (hl+), a
    ld a, c
    add a, a
    ld (hl+), a
    ld a, c
    and #7
    bit 0, c
    jr z, 3$
    or #0x20
3$: ld e, a
    ld a, c
    cp #9
    ld a, e
    jr nz, 4$
    or #0x80
4$: ld (hl+), a
    inc c
    ld a, c
    cp #10
    jr nz, 2$
    ld a, d
    add a, #36
    ld d, a
    dec b
    jr nz, 1$
    ret

; Bands 0 and 2 one pixel right, 1 and 3 one pixel left.
move_sprites:
    ld hl, #shadow_oam + 1
    ld b, #BANDS
1$: ld c, #10
2$: bit 0, b
    jr z, 3$
    dec (hl)
    jr 4$
3$: inc (hl)
4$: inc hl
    inc hl
    inc hl
    inc hl
    dec c
    jr nz, 2$
    dec b
    jr nz, 1$
    ret

; Eight background and eight object palettes of varied colours.
load_palettes:
    ld a, #0x80
    ldh (rBCPS), a
    ld b, #64
    ld a, #0x13
1$: ldh (rBCPD), a
    add a, #37
    dec b
    jr nz, 1$
    ld a, #0x80
    ldh (rOCPS), a
    ld b, #64
    ld a, #0x5C
2$: ldh (rOCPD), a
    add a, #53
    dec b
    jr nz, 2$
    ret
