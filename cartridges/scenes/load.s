; What the two scene pictures share: the load of a scene with the LCD off,
; and the loops that load tiles, maps, OAM and palettes from short tables.
; A cartridge that links this provides its scene as the tables below.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl load_scene, fill_runs, write_port
    .globl scene_tiles, scene_map_runs, scene_sprites

    .area _CODE
; Waits for the vertical blank (LY 144) and switches the LCD off, so that
; VRAM and OAM can be written freely, then loads the scene: the tiles of
; scene_tiles (load_tiles), the maps from 0x9800 by scene_map_runs
; (fill_runs) and the OAM entries of scene_sprites (load_oam).  The tile
; and sprite tables begin with their count.  The LCD is left off.
load_scene::
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    ld de, #scene_tiles
    ld a, (de)
    ld b, a
    inc de
    call load_tiles
    ld hl, #0x9800
    ld de, #scene_map_runs
    call fill_runs
    ld de, #scene_sprites
    ld a, (de)
    ld b, a
    inc de
    jp load_oam

; DE: for each tile a row of two bytes (colour bit 0 of the eight pixels,
; then bit 1), B: how many tiles.  Writes tiles 0.. at 0x8000, each of eight
; such rows.
load_tiles:
    ld hl, #0x8000
1$: ld a, (de)
    ld c, a
    inc de
    ld a, (de)
    inc de
    push de
    ld d, a             ; D: the high byte, C: the low byte
    ld e, #8
2$: ld a, c
    ld (hl+), a
    ld a, d
    ld (hl+), a
    dec e
    jr nz, 2$
    pop de
    dec b
    jr nz, 1$
    ret

; HL: where to, DE: runs of (count 1-255, byte), ending with a count of 0.
; Returns HL just past the runs.
fill_runs::
    ld a, (de)
    or a
    ret z
    ld b, a
    inc de
    ld a, (de)
    inc de
1$: ld (hl+), a
    dec b
    jr nz, 1$
    jr fill_runs

; DE: OAM entries (Y, X, tile, attributes), B: how many.  The other entries
; get Y 0, which puts them on no line.
load_oam:
    ld hl, #0xFE00
1$: ld c, #4
2$: ld a, (de)
    ld (hl+), a
    inc de
    dec c
    jr nz, 2$
    dec b
    jr nz, 1$
    xor a
3$: ld (hl+), a
    ld a, l
    cp #0xA0
    ld a, #0
    jr nz, 3$
    ret

; C: a register of the high page (its address - 0xFF00), HL: bytes, B: how
; many.  Writes them to that register one after the other, as the colour
; palette data registers take them.
write_port::
    ld a, (hl+)
    ldh (c), a
    dec b
    jr nz, write_port
    ret
