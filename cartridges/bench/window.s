; A puzzle game's screen: its board in the window, which covers the screen
; from line 16 and column 16 on (WY 16, WX 23), the background showing above
; and left of it, and four sprites of a cursor.  Every frame the game copies
; its shadow OAM with the OAM DMA and does some work of its own; with
; window_changes set (window_busy) it also moves a piece of four tiles down
; the board one row a frame, counts a score shown in the window's top row,
; and moves the cursor one pixel, as a game in play does; with it clear
; (window_still) the picture stands, as while a game waits for a key.
    .include "hardware.inc"

    .globl screen_off, make_tiles, fill_map, fill_bytes, install_dma, game_work
    .globl next_frame, vblank_flag_isr, vblank_flag, map_mask, window_changes

BOARD_ROWS   = 16           ; window rows on screen: lines 16-143
PIECE_COLUMN = 6
PIECE_TILE   = 63
SCORE_COLUMN = 12

    .area _HEADER (ABS)
    .org 0x40
    jp vblank_flag_isr
    .org 0x100
    nop
    jp start

    .area _OAM
shadow_oam: .ds 160

    .area _DATA
piece_row:   .ds 1
score:       .ds 2

    .area _CODE
start:
    di
    ld sp, #0xFFFE
    call screen_off
    ld hl, #0x8000
    ld b, #64
    ld c, #0x11
    call make_tiles
    ld a, #63
    ld (map_mask), a
    ld hl, #0x9800
    ld de, #0x0103
    call fill_map
    ld hl, #0x9C00
    ld de, #0x0501
    call fill_map
    ld hl, #shadow_oam
    ld bc, #160
    xor a
    call fill_bytes
    ld hl, #shadow_oam
    ld de, #cursor
    ld b, #16
1$: ld a, (de)
    ld (hl+), a
    inc de
    dec b
    jr nz, 1$
    call install_dma
    xor a
    ld (piece_row), a
    ld (score), a
    ld (score + 1), a
    ld (vblank_flag), a
    ldh (rSCX), a
    ldh (rSCY), a
    ld a, #16
    ldh (rWY), a
    ld a, #23
    ldh (rWX), a
    ld a, #0xE4
    ldh (rBGP), a
    ldh (rOBP0), a
    ld a, #0x1B
    ldh (rOBP1), a
    xor a
    ldh (rIF), a
    ld a, #0x01
    ldh (rIE), a
    ; display on, window map 0x9C00, window on, tiles at 0x8000,
    ; background map 0x9800, 8 x 8 sprites on, background on
    ld a, #0xF3
    ldh (rLCDC), a
    ei

main_loop:
    call next_frame
    ld a, (window_changes)
    or a
    call nz, play
    call game_work
    jr main_loop

; In the vertical blank: the piece one row down (back to the top past the
; board's last row), the score one more, the cursor one pixel right.
play:
    ld a, (piece_row)
    ld b, #0
    call draw_piece
    ld a, (piece_row)
    inc a
    cp #BOARD_ROWS
    jr c, 1$
    xor a
1$: ld (piece_row), a
    ld b, #PIECE_TILE
    call draw_piece
    ld hl, #score
    ld a, (hl)
    add a, #1
    daa
    ld (hl+), a
    ld a, (hl)
    adc a, #0
    daa
    ld (hl), a
    ld hl, #0x9C00 + SCORE_COLUMN
    ld a, (score + 1)
    call draw_digits
    ld a, (score)
    call draw_digits
    ld hl, #shadow_oam + 1
    ld c, #4
2$: inc (hl)
    inc hl
    inc hl
    inc hl
    inc hl
    dec c
    jr nz, 2$
    ret

; A: a board row, B: the tile the piece's four columns take there.
draw_piece:
    ld l, a
    ld h, #0
    add hl, hl
    add hl, hl
    add hl, hl
    add hl, hl
    add hl, hl
    ld de, #0x9C00 + PIECE_COLUMN
    add hl, de
    ld a, b
    ld (hl+), a
    ld (hl+), a
    ld (hl+), a
    ld (hl), a
    ret

; A: two decimal digits, written as tiles 0-9 at HL, HL advancing past them.
draw_digits:
    push af
    swap a
    and #0x0F
    ld (hl+), a
    pop af
    and #0x0F
    ld (hl+), a
    ret

; The cursor: four 8 x 8 sprites in a square, the right two on OBP1.
cursor:
    .db 60, 64, 40, 0x00
    .db 60, 72, 41, 0x10
    .db 68, 64, 42, 0x00
    .db 68, 72, 43, 0x10
