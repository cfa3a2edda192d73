; OAM DMA and HDMA copies on a monochrome cartridge.  Work RAM 0xC100-0xC7FF
; holds a pattern (the low byte of each address XOR its high byte, plus 0x11)
; that the copies are checked against.  The LCD is off throughout, so that
; the CPU reads OAM and VRAM whenever no copy holds them.
    .include "hardware.inc"
    .include "runtime.inc"

    ; 160 bytes of ROM for an OAM DMA source: 3, 16, 29, ... (steps of 13).
    .area _ROM_TABLE (ABS)
    .org 0x3F00
    value = 3
    .rept 160
    .db value & 0xFF
    value = value + 13
    .endm

hram_probe = 0xFF80

    .area _CODE
cartridge_title::
    .asciz "dma"

main::
    ld a, (boot_a)
    ld b, #0x01
    ld hl, #text_boot_a
    call expect

    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    ; The probe that starts each OAM DMA runs from HRAM, as the CPU sees
    ; nothing else while a copy runs.
    ld hl, #dma_probe
    ld de, #hram_probe
    ld b, #dma_probe_end - dma_probe
0$: ld a, (hl+)
    ld (de), a
    inc de
    dec b
    jr nz, 0$

    ; The pattern in work RAM, and the same bytes in external RAM.
    ld a, #0x0A
    ld (0x0000), a
    ld hl, #0xC100
    ld de, #0xA000
1$: ld a, l
    xor h
    add a, #0x11
    ld (hl+), a
    ld (de), a
    inc de
    ld a, h
    cp #0xC8
    jr nz, 1$

    ; OAM DMA from work RAM, ROM and external RAM, each 160 M-cycles long:
    ; OAM reads 0xFF from the copy's second M-cycle to its 161st, which the
    ; probe's 28-cycle loop, first reading 32 cycles after the DMA write,
    ; sees for 22 passes: it reads OAM again in its 23rd.
    ld a, #0xC1
    call start_dma
    ld hl, #0xC100
    ld de, #0xFE00
    ld bc, #160
    call expect_block
    .asciz "OAM after DMA from 0xC100"
    ldh a, (rDMA)
    ld b, #0xC1
    ld hl, #text_dma_read
    call expect
    ld a, #0x3F
    call start_dma
    ld hl, #0x3F00
    ld de, #0xFE00
    ld bc, #160
    call expect_block
    .asciz "OAM after DMA from 0x3F00"
    ld a, #0xA0
    call start_dma
    ld hl, #0xC100
    ld de, #0xFE00
    ld bc, #160
    call expect_block
    .asciz "OAM after DMA from 0xA000"

    ; HDMA5 reads 0xFF in monochrome mode.
    ldh a, (rHDMA5)
    ld b, #0xFF
    ld hl, #text_hdma5_read
    call expect

    ; 0x03: 64 bytes from 0xC120 (0xC123 with its low bits dropped) to
    ; 0x8450 (0xE456 with only bits 12-4 kept).
    call clear_vram_rows
    ld a, #0xC1
    ldh (rHDMA1), a
    ld a, #0x23
    ldh (rHDMA2), a
    ld a, #0xE4
    ldh (rHDMA3), a
    ld a, #0x56
    ldh (rHDMA4), a
    ld a, #0x03
    ldh (rHDMA5), a
    ld hl, #0xC120
    ld de, #0x8450
    ld bc, #64
    call expect_block
    .asciz "VRAM after HDMA5 = 0x03"
    ld a, (0x844F)
    ld b, #0
    ld hl, #text_before_block
    call expect
    ld a, (0x8490)
    ld hl, #text_after_block
    call expect

    ; A write of 0 copies one block, from 0xC160 to 0x8490; the next
    ; transfer goes on from 0xC170 to 0x84A0.
    xor a
    ldh (rHDMA5), a
    ld hl, #0xC160
    ld de, #0x8490
    ld bc, #16
    call expect_block
    .asciz "VRAM after HDMA5 = 0"
    ld a, (0x84A0)
    ld b, #0
    ld hl, #text_after_block
    call expect
    ld a, #0x01
    ldh (rHDMA5), a
    ld hl, #0xC170
    ld de, #0x84A0
    ld bc, #32
    call expect_block
    .asciz "VRAM after a second HDMA5 = 0x01"
    ld a, (0x84C0)
    ld b, #0
    ld hl, #text_after_block
    call expect

    ; 0x7F from 0xC100 to 0x9F00: the copy stops at the end of VRAM after
    ; 256 bytes, leaving external RAM at 0xA000 with the pattern of 0xC100.
    ld a, #0xC1
    ldh (rHDMA1), a
    xor a
    ldh (rHDMA2), a
    ld a, #0x9F
    ldh (rHDMA3), a
    xor a
    ldh (rHDMA4), a
    ld a, #0x7F
    ldh (rHDMA5), a
    ld hl, #0xC100
    ld de, #0x9F00
    ld bc, #0x100
    call expect_block
    .asciz "VRAM 0x9F00-0x9FFF after HDMA5 = 0x7F"
    ld a, (0xA000)
    ld b, #0xD2
    ld hl, #text_past_vram
    call expect
    ldh a, (rHDMA5)
    ld b, #0xFF
    ld hl, #text_hdma5_read
    call expect
    jp pass

; Zeroes VRAM 0x8400-0x84FF.
clear_vram_rows:
    ld hl, #0x8400
    xor a
1$: ld (hl+), a
    ld a, h
    cp #0x85
    ld a, #0
    jr nz, 1$
    ret

; A: the page to copy.  Starts the copy from HRAM and checks the passes of
; the probe until OAM could be read again.
start_dma:
    call hram_probe
    ld a, b
    ld b, #23
    ld hl, #text_dma_passes
    jp expect

; Copied to HRAM: starts the copy, then counts passes of a 28-cycle loop
; (in B) while OAM byte 0, which the copies never make 0xFF, reads 0xFF.
dma_probe:
    ldh (rDMA), a
    ld hl, #0xFE00
    ld b, #0
1$: inc b
    ld a, (hl)
    inc a
    jr z, 1$
    ret
dma_probe_end:

text_dma_passes:   .asciz "probe passes while OAM DMA runs"
text_boot_a:       .asciz "A at start"
text_dma_read:     .asciz "DMA read back"
text_hdma5_read:   .asciz "HDMA5 in monochrome mode"
text_before_block: .asciz "VRAM byte before the copied block"
text_after_block:  .asciz "VRAM byte after the copied block"
text_past_vram:    .asciz "external RAM 0xA000, which a copy stopped at 0x9FFF does not reach"
