; OAM DMA, then the LCD off for good: a copy started at the start of the
; vertical blank, the LCD switched off while it runs, and the CPU halted on
; the timer for some 33,600 frames (9000 overflows of TIMA at 4096 Hz)
; before OAM is checked.  The copy is over 160 M-cycles after it began,
; whatever the LCD does, and nothing of it may run on for the thousands of
; frames the LCD stays off.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl install_dma_routine, fill_shadow, check_oam, shadow, hram_dma

    .area _CODE
cartridge_title::
    .asciz "dma_lcd_off"

main::
    ld hl, #dma_routine
    ld b, #dma_routine_end - dma_routine
    call install_dma_routine
    call fill_shadow
    ld a, #144
    call wait_line
    ld a, #>shadow
    call hram_dma

    ; The timer at 4096 Hz, its interrupt the only one enabled, IME 0: each
    ; HALT ends at an overflow.
    xor a
    ldh (rTIMA), a
    ldh (rTMA), a
    ld a, #0x04
    ldh (rTAC), a
    ldh (rIE), a
    ld bc, #9000
1$: xor a
    ldh (rIF), a
    halt
    nop
    dec bc
    ld a, b
    or c
    jr nz, 1$

    call check_oam
    jp nc, pass
    inc b
    ld hl, #text_oam
    jp expect

; Copied to HRAM: the copy, the LCD off while it runs, the wait.
dma_routine:
    ldh (rDMA), a
    xor a
    ldh (rLCDC), a
    ld a, #40
1$: dec a
    jr nz, 1$
    ret
dma_routine_end:

text_oam: .asciz "the first wrong OAM byte after DMA, then LCD off"
