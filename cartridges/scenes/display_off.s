; The display switched off for a load, as games do: from the write on LY
; reads 0 and the STAT mode is 0, and for the three frames' time the LCD
; stays off neither VBlank nor LCD STAT is requested, with both enabled,
; every STAT source on and LYC 0.  Switched on again, LY counts and VBlank
; comes again.
    .include "hardware.inc"
    .include "runtime.inc"

    ; The handlers count their entries, each within its vector's 8 bytes.
    .area _VECTORS (ABS)
    .org 0x40
    push hl
    ld hl, #vblank_count
    inc (hl)
    pop hl
    reti
    .org 0x48
    push hl
    ld hl, #stat_count
    inc (hl)
    pop hl
    reti

    .area _CODE
cartridge_title::
    .asciz "display off"

; 76 cycles a pass; 3072 passes are about 3.3 frames of 70224 cycles.
OFF_PASSES = 3072

main::
    xor a
    ld (vblank_count), a
    ld (stat_count), a
    ldh (rLYC), a
    ld a, #0x78             ; every STAT source
    ldh (rSTAT), a
    ld a, #144              ; off at the start of the vertical blank
    call wait_line
    xor a
    ldh (rLCDC), a
    ldh a, (rLY)
    ld b, #0
    ld hl, #text_ly_at_once
    call expect
    ldh a, (rSTAT)
    and #0x03
    ld b, #0
    ld hl, #text_mode_at_once
    call expect

    ; The LCD off for a while, interrupts on: D collects every LY read,
    ; E every STAT mode.
    xor a
    ldh (rIF), a
    ld a, #0x03
    ldh (rIE), a
    ei
    ld bc, #OFF_PASSES
    ld de, #0
1$: ldh a, (rLY)
    or d
    ld d, a
    ldh a, (rSTAT)
    and #0x03
    or e
    ld e, a
    dec bc
    ld a, b
    or c
    jr nz, 1$
    di
    ld a, d
    ld b, #0
    ld hl, #text_ly_off
    call expect
    ld a, e
    ld b, #0
    ld hl, #text_mode_off
    call expect
    ld a, (vblank_count)
    ld b, #0
    ld hl, #text_vblank_off
    call expect
    ld a, (stat_count)
    ld b, #0
    ld hl, #text_stat_off
    call expect
    ldh a, (rIF)
    and #0x03
    ld b, #0
    ld hl, #text_if_off
    call expect

    ; On again: LY counts (wait_line returns) and VBlank comes once a frame.
    xor a
    ldh (rSTAT), a
    ld a, #0x91
    ldh (rLCDC), a
    ld a, #0x10
    call wait_line
    ld a, #0x01
    ldh (rIE), a
    xor a
    ldh (rIF), a
    ei
    ld a, #3
    call wait_frames
    di
    ld a, (vblank_count)
    ld b, #2
    ld c, #4
    ld hl, #text_vblank_on
    call expect_between
    jp pass

text_ly_at_once:   .asciz "LY right after the display went off"
text_mode_at_once: .asciz "STAT mode right after the display went off"
text_ly_off:       .asciz "LY read while the display was off (all reads ORed)"
text_mode_off:     .asciz "STAT mode read while the display was off (all reads ORed)"
text_vblank_off:   .asciz "VBlank interrupts while the display was off"
text_stat_off:     .asciz "LCD STAT interrupts while the display was off"
text_if_off:       .asciz "IF bits 1-0 after the display was off"
text_vblank_on:    .asciz "VBlank interrupts in three frames with the display on again"

    .area _DATA
vblank_count: .ds 1
stat_count:   .ds 1
