; The LCD restarted in every frame before line 143: at LY 100 LCDC is
; cleared and set again at once, so line 0 of a fresh frame begins there and
; no line 143 ever ends.  Frames must still end, one console frame after
; the last: a headless run of 600 frames is over in the time of 600 frames.
; The bytes at 0x0150 are those of the report, spelt out:
;   ldh a,(rLY) / cp #100 / jr nz,start / xor a / ldh (rLCDC),a /
;   ld a,#0x91 / ldh (rLCDC),a / jr start
    .include "hardware.inc"
    .include "entry.inc"
start:
    .db 0xF0, 0x44, 0xFE, 0x64, 0x20, 0xFA, 0xAF, 0xE0, 0x40, 0x3E, 0x91, 0xE0, 0x40, 0x18, 0xF1
