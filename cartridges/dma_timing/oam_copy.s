; What both OAM DMA cartridges share: the shadow in work RAM that is
; copied, the routine placed in HRAM (where the CPU waits while a copy
; runs), and the check of OAM against the shadow as it was filled.
    .include "hardware.inc"
    .include "runtime.inc"

shadow == 0xC000
hram_dma == 0xFF80

    .area _CODE
; HL: a routine, B: its length.  Copies it to HRAM at 0xFF80.
install_dma_routine::
    ld de, #hram_dma
1$: ld a, (hl+)
    ld (de), a
    inc de
    dec b
    jr nz, 1$
    ret

; Byte i of the shadow is i + 1 (never 0).
fill_shadow::
    ld hl, #shadow
    ld a, #1
1$: ld (hl+), a
    inc a
    cp #161
    jr nz, 1$
    ret

; OAM byte i must be i + 1.  Returns with carry clear when all are;
; otherwise with carry set, A the byte OAM holds and B its index.
check_oam::
    ld hl, #0xFE00
    ld b, #1
1$: ld a, (hl+)
    cp b
    jr nz, 2$
    inc b
    ld a, b
    cp #161
    jr nz, 1$
    and a
    ret
2$: dec b
    scf
    ret
