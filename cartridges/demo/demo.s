; The velkarn demo: a ship over a scrolling landscape.  The D-pad moves the
; ship, A fires, B changes the ship's colours, Select turns the scrolling
; round and Start pauses.  The sky scrolls at half the speed of the ground:
; the VBlank handler sets SCX for the top of the picture and the LYC handler
; at line 64 sets it for the rest.  The window is a status bar with a frame
; counter.  Tiles come from ROM bank 1, maps and colour palettes from bank 2
; (MBC1); in monochrome mode the palettes are BGP, OBP0 and OBP1.
    .include "hardware.inc"

    .globl load_tiles, build_maps, load_palettes

SHOTS       = 4
ORBS        = 6
SPLIT_LINE  = 64
STATUS_LINE = 136
SHIP_TILE   = 8
ORB_TILE    = 12
SHOT_TILE   = 13
HRAM_DMA    = 0xFF80

; Buttons as read_joypad keeps them, 1 = pressed.
PAD_A      = 0x01
PAD_B      = 0x02
PAD_SELECT = 0x04
PAD_START  = 0x08
PAD_RIGHT  = 0x10
PAD_LEFT   = 0x20
PAD_UP     = 0x40
PAD_DOWN   = 0x80

    .area _HEADER (ABS)
    .org 0x40
    jp vblank_isr
    .org 0x48
    jp stat_isr
    .org 0x100
    nop
    jp start

    .area _OAM
shadow_oam: .ds 160

    .area _DATA
is_colour:    .ds 1
vblank_flag:  .ds 1
joy_held:     .ds 1
joy_pressed:  .ds 1
paused:       .ds 1
frame_bcd:    .ds 2
scroll:       .ds 2
scroll_step:  .ds 1
slow_scx:     .ds 1
fast_scx:     .ds 1
ship_x:       .ds 1
ship_y:       .ds 1
ship_palette: .ds 1
shots:        .ds SHOTS * 2
orbs:         .ds ORBS * 4

    .area _CODE
start:
    di
    ld sp, #0xFFFE
    ; The colour model starts with A = 0x11.
    sub #0x11
    ld a, #0
    jr nz, 1$
    inc a
1$: ld (is_colour), a

    ; The LCD goes off in VBlank for the bulk writes to VRAM.
2$: ldh a, (rLY)
    cp #144
    jr nz, 2$
    xor a
    ldh (rLCDC), a
    ld a, #1
    ld (0x2000), a
    call load_tiles
    ld a, #2
    ld (0x2000), a
    ld a, (is_colour)
    call build_maps
    ld a, (is_colour)
    or a
    call nz, load_palettes
    ld a, #1
    ld (0x2000), a
    ld a, #0xE4
    ldh (rBGP), a
    ldh (rOBP0), a
    ld a, #0x2C
    ldh (rOBP1), a

    ; The OAM DMA routine runs from high RAM, where the CPU can go on
    ; while the console copies.
    ld hl, #dma_routine
    ld de, #HRAM_DMA
    ld b, #dma_routine_end - dma_routine
3$: ld a, (hl+)
    ld (de), a
    inc de
    dec b
    jr nz, 3$

    ; The game state: everything 0 but the ship, the scroll step and the
    ; orbs.
    ld hl, #shadow_oam
4$: xor a
    ld (hl+), a
    ld a, l
    cp #<(orbs + ORBS * 4)
    jr nz, 4$
    ld a, h
    cp #>(orbs + ORBS * 4)
    jr nz, 4$
    ld a, #24
    ld (ship_x), a
    ld a, #56
    ld (ship_y), a
    ld a, #1
    ld (scroll_step), a
    ld hl, #orbs_start
    ld de, #orbs
    ld b, #ORBS * 4
5$: ld a, (hl+)
    ld (de), a
    inc de
    dec b
    jr nz, 5$
    call build_oam
    call draw_status

    xor a
    ldh (rSCY), a
    ldh (rSCX), a
    ld a, #STATUS_LINE
    ldh (rWY), a
    ld a, #7
    ldh (rWX), a
    ld a, #SPLIT_LINE
    ldh (rLYC), a
    ld a, #0x40
    ldh (rSTAT), a
    xor a
    ldh (rIF), a
    ld a, #0x03
    ldh (rIE), a
    ; display on, window map 0x9C00, window on, tiles at 0x8000, background
    ; map 0x9800, 8 x 8 sprites on, background on
    ld a, #0xF3
    ldh (rLCDC), a
    ei

main_loop:
    halt
    nop
    ld a, (vblank_flag)
    or a
    jr z, main_loop
    xor a
    ld (vblank_flag), a
    ld a, #>shadow_oam
    call HRAM_DMA
    call draw_status
    call read_joypad
    call handle_presses
    ld a, (paused)
    or a
    jr nz, main_loop
    call move_ship
    call move_shots
    call move_orbs
    call advance_scroll
    call count_frame
    call build_oam
    jr main_loop

vblank_isr:
    push af
    ld a, (slow_scx)
    ldh (rSCX), a
    ld a, #1
    ld (vblank_flag), a
    pop af
    reti

stat_isr:
    push af
    ld a, (fast_scx)
    ldh (rSCX), a
    pop af
    reti

; Copied to HRAM_DMA.  A: the source page.
dma_routine:
    ldh (rDMA), a
    ld a, #40
1$: dec a
    jr nz, 1$
    ret
dma_routine_end:

; Both rows of JOYP into joy_held (1 = pressed; directions in the upper
; nibble), and the buttons pressed since the last frame into joy_pressed.
read_joypad:
    ld a, #0x20
    ldh (rJOYP), a
    ldh a, (rJOYP)
    ldh a, (rJOYP)
    cpl
    and #0x0F
    swap a
    ld b, a
    ld a, #0x10
    ldh (rJOYP), a
    ldh a, (rJOYP)
    ldh a, (rJOYP)
    ldh a, (rJOYP)
    cpl
    and #0x0F
    or b
    ld b, a
    ld a, #0x30
    ldh (rJOYP), a
    ld a, (joy_held)
    cpl
    and b
    ld (joy_pressed), a
    ld a, b
    ld (joy_held), a
    ret

; Start pauses and resumes; while running, A fires, B takes the ship's next
; colouring and Select turns the scrolling round.
handle_presses:
    ld a, (joy_pressed)
    ld b, a
    and #PAD_START
    jr z, 1$
    ld a, (paused)
    xor #1
    ld (paused), a
    ret
1$: ld a, (paused)
    or a
    ret nz
    bit 0, b
    call nz, fire
    bit 1, b
    jr z, 2$
    ld a, (ship_palette)
    inc a
    and #3
    ld (ship_palette), a
2$: bit 2, b
    ret z
    ld a, (scroll_step)
    cpl
    inc a
    ld (scroll_step), a
    ret

; A shot from the ship's nose into the first free slot (x = 0), if any.
; Keeps B.
fire:
    ld hl, #shots
    ld c, #SHOTS
1$: ld a, (hl)
    or a
    jr z, 2$
    inc hl
    inc hl
    dec c
    jr nz, 1$
    ret
2$: ld a, (ship_x)
    add a, #16
    ld (hl+), a
    ld a, (ship_y)
    add a, #4
    ld (hl), a
    ret

; Two pixels a frame in the held directions, inside x 0-144, y 0-120.
move_ship:
    ld a, (joy_held)
    ld b, a
    ld hl, #ship_x
    bit 4, b
    jr z, 1$
    ld a, (hl)
    cp #144
    jr nc, 1$
    add a, #2
    ld (hl), a
1$: bit 5, b
    jr z, 2$
    ld a, (hl)
    cp #2
    jr c, 2$
    sub #2
    ld (hl), a
2$: inc hl
    bit 6, b
    jr z, 3$
    ld a, (hl)
    cp #2
    jr c, 3$
    sub #2
    ld (hl), a
3$: bit 7, b
    ret z
    ld a, (hl)
    cp #120
    ret nc
    add a, #2
    ld (hl), a
    ret

; Shots fly right three pixels a frame and free their slot past the edge.
move_shots:
    ld hl, #shots
    ld b, #SHOTS
1$: ld a, (hl)
    or a
    jr z, 2$
    add a, #3
    cp #168
    jr c, 3$
    xor a
3$: ld (hl), a
2$: inc hl
    inc hl
    dec b
    jr nz, 1$
    ret

; Orbs drift one pixel a frame each way and bounce inside x 0-152, y 0-120.
move_orbs:
    ld hl, #orbs
    ld b, #ORBS
1$: ld c, #152
    call move_axis
    ld c, #120
    call move_axis
    inc hl
    inc hl
    dec b
    jr nz, 1$
    ret

; HL: a position, HL + 2 its step; C: the far edge.  The step turns round
; at 0 and at C.  Returns HL + 1.
move_axis:
    inc hl
    inc hl
    ld d, (hl)
    dec hl
    dec hl
    ld a, (hl)
    add a, d
    ld (hl), a
    jr z, 1$
    cp c
    jr nz, 2$
1$: inc hl
    inc hl
    ld a, d
    cpl
    inc a
    ld (hl-), a
    dec hl
2$: inc hl
    ret

; The ground moves by the step each frame, the sky by half as much: SCX
; values from a 16-bit scroll position.
advance_scroll:
    ld a, (scroll_step)
    ld c, a
    ld b, #0
    bit 7, c
    jr z, 1$
    dec b
1$: ld hl, #scroll
    ld a, (hl)
    add a, c
    ld (hl+), a
    ld (fast_scx), a
    ld e, a
    ld a, (hl)
    adc a, b
    ld (hl), a
    rra
    ld a, e
    rra
    ld (slow_scx), a
    ret

; The frame counter, four decimal digits.
count_frame:
    ld hl, #frame_bcd
    ld a, (hl)
    add a, #1
    daa
    ld (hl+), a
    ld a, (hl)
    adc a, #0
    daa
    ld (hl), a
    ret

; Window row 0: the title, or PAUSED, and the frame counter.
draw_status:
    ld hl, #text_title
    ld a, (paused)
    or a
    jr z, 1$
    ld hl, #text_paused
1$: ld de, #0x9C01
    call copy_text
    ld hl, #text_frame
    ld de, #0x9C0A
    call copy_text
    ld a, (frame_bcd + 1)
    call draw_bcd
    ld a, (frame_bcd)
    ; fall through

; A: two decimal digits written at DE, DE advancing past them.
draw_bcd:
    push af
    swap a
    call 1$
    pop af
1$: and #0x0F
    add a, #0x30
    ld (de), a
    inc de
    ret

; HL: a text ending in 0, copied to DE; DE advances past it.
copy_text:
    ld a, (hl+)
    or a
    ret z
    ld (de), a
    inc de
    jr copy_text

; The shadow OAM from the game state: entries 0-3 the ship, 4-7 the shots,
; 8-13 the orbs.  A hidden entry has Y = 0.  The attribute bits 0-2 choose
; a colour palette, bit 4 a monochrome one (OBP1).
build_oam:
    ld hl, #shadow_oam
    ld a, (ship_palette)
    ld c, a
    and #1
    swap a
    or c
    ld c, a
    ld a, (ship_y)
    add a, #16
    ld d, a
    ld a, (ship_x)
    add a, #8
    ld e, a
    ld b, #SHIP_TILE
    call put_sprite
    ld a, e
    add a, #8
    ld e, a
    call put_sprite
    ld a, d
    add a, #8
    ld d, a
    ld a, e
    sub #8
    ld e, a
    call put_sprite
    ld a, e
    add a, #8
    ld e, a
    call put_sprite

    ld de, #shots
    ld c, #SHOTS
1$: ld a, (de)
    inc de
    or a
    jr z, 2$
    add a, #8
    ld b, a
    ld a, (de)
    add a, #16
    ld (hl+), a
    ld a, b
    ld (hl+), a
    ld a, #SHOT_TILE
    ld (hl+), a
    ld a, #0x04
    ld (hl+), a
    jr 3$
2$: ld (hl+), a
    inc hl
    inc hl
    inc hl
3$: inc de
    dec c
    jr nz, 1$

    ld de, #orbs
    ld c, #0
4$: ld a, (de)
    add a, #8
    ld b, a
    inc de
    ld a, (de)
    add a, #16
    ld (hl+), a
    ld a, b
    ld (hl+), a
    ld a, #ORB_TILE
    ld (hl+), a
    push hl
    ld hl, #orb_attributes
    ld a, c
    add a, l
    ld l, a
    jr nc, 5$
    inc h
5$: ld a, (hl)
    pop hl
    ld (hl+), a
    inc de
    inc de
    inc de
    inc c
    ld a, c
    cp #ORBS
    jr nz, 4$
    ret

; HL: an OAM entry; D: Y, E: X, B: tile, C: attributes.  Returns HL at the
; next entry and B at the next tile.
put_sprite:
    ld a, d
    ld (hl+), a
    ld a, e
    ld (hl+), a
    ld a, b
    ld (hl+), a
    ld a, c
    ld (hl+), a
    inc b
    ret

text_title:  .asciz "VELKARN"
text_paused: .asciz "PAUSED "
text_frame:  .asciz "FRAME "

; Each orb's attributes: colour palettes 5-7, OBP0 or OBP1.
orb_attributes:
    .db 0x05, 0x16, 0x07, 0x15, 0x06, 0x17

; x, y, step x, step y of each orb.
orbs_start:
    .db 100, 20, 1, 1
    .db 40, 90, 0xFF, 1
    .db 130, 60, 1, 0xFF
    .db 70, 10, 0xFF, 0xFF
    .db 10, 110, 1, 0xFF
    .db 150, 100, 0xFF, 1
