; What the bench cartridges share: the screen switched off for their load,
; generated tiles and maps, the wait for the next frame with the OAM DMA
; routine run from high RAM, and a game's work of each frame.  Each
; cartridge's own file holds its vectors, its frame loop and the shadow OAM
; (area _OAM, on the page of its own at 0xC000).
    .include "hardware.inc"

    .globl screen_off, make_tiles, fill_map, fill_bytes, install_dma, game_work
    .globl next_frame, vblank_flag_isr, vblank_flag, map_mask

HRAM_DMA = 0xFF80
SHADOW_OAM_PAGE = 0xC0

    .area _DATA
; fill_map's mask over each entry.
map_mask:: .ds 1
; Set by the VBlank handler, cleared by next_frame.
vblank_flag:: .ds 1

    .area _CODE
; Waits for the vertical blank and switches the LCD off, so that VRAM and
; OAM take writes at any time.
screen_off::
1$: ldh a, (rLY)
    cp #144
    jr nz, 1$
    xor a
    ldh (rLCDC), a
    ret

; HL: where the tiles go, B: how many, C: a seed.  Tile n is a bar of
; colour 1 narrowing from the left as n & 7 grows, a block of colour 2 (3
; over the bar) in its top (n >> 3) & 7 rows, and its last row the seed,
; so that neighbouring tiles differ and all four colours show.
make_tiles::
    ld d, #0            ; n
1$: ld e, #0            ; r
2$: ld a, d
    and #7
    push bc
    ld b, a
    ld a, #0xFF
    inc b
    jr 4$
3$: srl a
4$: dec b
    jr nz, 3$
    pop bc
    push af
    ld a, e
    cp #7
    jr nz, 5$
    pop af
    xor c
    jr 6$
5$: pop af
6$: ld (hl+), a
    ld a, d
    rrca
    rrca
    rrca
    and #7
    cp e                ; none where (n >> 3) & 7 <= r
    ld a, #0
    jr c, 7$
    jr z, 7$
    ld a, #0x3C
7$: ld (hl+), a
    inc e
    ld a, e
    cp #8
    jr nz, 2$
    inc d
    dec b
    jr nz, 1$
    ret

; HL: a 32 x 32 map, D: added per column, E: added per row.  Entry (x, y)
; is (x D + y E + 1) & map_mask.
fill_map::
    ld b, #32           ; rows
    ld c, #1            ; the row's first entry before the mask
1$: push bc
    ld a, c
    ld c, #32
2$: push af
    push hl
    ld hl, #map_mask
    and (hl)
    pop hl
    ld (hl+), a
    pop af
    add a, d
    dec c
    jr nz, 2$
    pop bc
    ld a, c
    add a, e
    ld c, a
    dec b
    jr nz, 1$
    ret

; HL: where to, BC: how many bytes, A: the byte.
fill_bytes::
    ld d, a
1$: ld a, d
    ld (hl+), a
    dec bc
    ld a, b
    or c
    jr nz, 1$
    ret

; Copies dma_routine to HRAM_DMA, where the CPU waits while the console
; copies a page into OAM.
install_dma::
    ld hl, #dma_routine
    ld de, #HRAM_DMA
    ld b, #dma_routine_end - dma_routine
1$: ld a, (hl+)
    ld (de), a
    inc de
    dec b
    jr nz, 1$
    ret

; Waits in HALT until the VBlank handler has set vblank_flag, clears it and
; copies the shadow OAM into OAM.
next_frame::
1$: halt
    nop
    ld a, (vblank_flag)
    or a
    jr z, 1$
    xor a
    ld (vblank_flag), a
    ld a, #SHADOW_OAM_PAGE
    jp HRAM_DMA

; The VBlank handler of a cartridge that only waits for the frame.
vblank_flag_isr::
    push af
    ld a, #1
    ld (vblank_flag), a
    pop af
    reti

; A: the source page.
dma_routine:
    ldh (rDMA), a
    ld a, #40
1$: dec a
    jr nz, 1$
    ret
dma_routine_end:

; A game's own work each frame, about 450 M-cycles: each of 64 bytes of
; work RAM stepped.  (The games these screens stand for spend a few per
; cent of their host time in the CPU; the screen is the most of it.)
game_work::
    ld hl, #work_bytes
    ld b, #64
1$: ld a, (hl)
    add a, b
    ld (hl+), a
    dec b
    jr nz, 1$
    ret

    .area _DATA
work_bytes: .ds 64
