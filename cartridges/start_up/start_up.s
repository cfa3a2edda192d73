; The registers as the console's start-up program leaves them, read before
; the cartridge writes any of them, on the monochrome model (start_up.gb)
; and the colour one (start_up_colour.gbc, told apart by A at start).  Only
; the serial port has been used, to send the title.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "start_up"

main::
    ld hl, #common_reads
    call check_reads
    ld hl, #monochrome_reads
    ld a, (boot_a)
    cp #0x11
    jr nz, 1$
    ld hl, #colour_reads
1$: call check_reads
    jp pass

; HL: entries of register (low byte of its address), mask, value wanted
; under the mask and the register's name, ending in 0.
check_reads:
    ld a, (hl+)
    or a
    ret z
    ld c, a
    ld a, (hl+)
    ld d, a
    ld a, (hl+)
    ld b, a
    ld a, (hl+)
    ld e, a
    ld a, (hl+)
    push hl
    ld h, a
    ld l, e
    ldh a, (c)
    and d
    call expect
    pop hl
    jr check_reads

; IF is read without bit 3: the title's last transfer may have ended.  STAT
; without its mode and coincidence bits, which the LCD has moved on.
common_reads:
    .db rJOYP, 0xFF, 0xCF
    .dw text_joyp
    .db rTAC, 0xFF, 0xF8
    .dw text_tac
    .db rIF, 0xF7, 0xE1
    .dw text_if
    .db 0x10, 0xFF, 0x80
    .dw text_nr10
    .db 0x12, 0xFF, 0xF3
    .dw text_nr12
    .db 0x24, 0xFF, 0x77
    .dw text_nr50
    .db 0x25, 0xFF, 0xF3
    .dw text_nr51
    .db 0x26, 0xFF, 0xF1
    .dw text_nr52
    .db rLCDC, 0xFF, 0x91
    .dw text_lcdc
    .db rSTAT, 0xF8, 0x80
    .dw text_stat
    .db rBGP, 0xFF, 0xFC
    .dw text_bgp
    .db 0
monochrome_reads:
    .db rDMA, 0xFF, 0xFF
    .dw text_dma
    .db rKEY1, 0xFF, 0xFF
    .dw text_key1
    .db rVBK, 0xFF, 0xFF
    .dw text_vbk
    .db rSVBK, 0xFF, 0xFF
    .dw text_svbk
    .db 0
colour_reads:
    .db rDMA, 0xFF, 0x00
    .dw text_dma
    .db rKEY1, 0xFF, 0x7E
    .dw text_key1
    .db rVBK, 0xFF, 0xFE
    .dw text_vbk
    .db rSVBK, 0xFF, 0xF8
    .dw text_svbk
    .db 0

text_joyp: .asciz "JOYP at start"
text_tac:  .asciz "TAC at start"
text_if:   .asciz "IF at start, bit 3 aside"
text_nr10: .asciz "NR10 at start"
text_nr12: .asciz "NR12 at start"
text_nr50: .asciz "NR50 at start"
text_nr51: .asciz "NR51 at start"
text_nr52: .asciz "NR52 at start"
text_lcdc: .asciz "LCDC at start"
text_stat: .asciz "STAT at start, bits 7-3"
text_bgp:  .asciz "BGP at start"
text_dma:  .asciz "DMA at start"
text_key1: .asciz "KEY1 at start"
text_vbk:  .asciz "VBK at start"
text_svbk: .asciz "SVBK at start"
