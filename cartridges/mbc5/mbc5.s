; MBC5 bank switching on a 512-bank image with sixteen RAM banks.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "mbc5"

main::
    ; Every bank, the ninth bit written first, then again the low byte first.
    ld de, #0
1$: ld a, d
    ld (0x3000), a
    ld a, e
    ld (0x2000), a
    ld hl, #text_high_first
    call expect_rom_bank
    inc de
    bit 1, d
    jr z, 1$
    ld de, #0
2$: ld a, e
    ld (0x2FFF), a
    ld a, d
    ld (0x3FFF), a
    ld hl, #text_low_first
    call expect_rom_bank
    inc de
    bit 1, d
    jr z, 2$

    ; Bank 0 at 0x4000-0x7FFF is the same bytes as 0x0000-0x3FFF.
    xor a
    ld (0x3000), a
    ld (0x2000), a
    ld hl, #0x0000
    ld de, #0x4000
    ld bc, #0x4000
    call expect_block
    .asciz "0x4000-0x7FFF with bank 0 against 0x0000-0x3FFF"

    ; A signature in each RAM bank, selected through 0x4000-0x4FFF, read
    ; back through 0x5000-0x5FFF.
    ld a, #0x0A
    ld (0x0000), a
    ld a, #16
    call write_ram_signatures
    ld b, #0
4$: ld a, b
    ld (0x5000), a
    ld hl, #text_ram_banks
    push bc
    call expect_ram_bank
    pop bc
    inc b
    ld a, b
    cp #16
    jr nz, 4$

    ld hl, #steps
    call run_bank_steps
    ld a, #0x99
    ld (0xA000), a
    ld b, #9
    ld hl, #text_disabled_write
    call expect_ram_bank
    call check_ram_enable
    jp pass

; The register writes, the ROM bank then at 0x4000 and the RAM bank at 0xA000.
; Bank 0 and RAM bank 15 are shown.
steps:
    .dw 0x2000
    .db 0x05
    .dw 5
    .db 15
    .dw 0x3000
    .db 0x01
    .dw 261
    .db 15
    .dw 0x2000
    .db 0x00
    .dw 256
    .db 15
    .dw 0x2FFF
    .db 0xFF
    .dw 511
    .db 15
    .dw 0x3FFF
    .db 0xFE
    .dw 255
    .db 15
    .dw 0x3000
    .db 0x03
    .dw 511
    .db 15
    .dw 0x6000
    .db 0x12
    .dw 511
    .db 15
    .dw 0x7FFF
    .db 0x00
    .dw 511
    .db 15
    .dw 0x4000
    .db 0x23
    .dw 511
    .db 3
    .dw 0x5000
    .db 0x0E
    .dw 511
    .db 14
    .dw 0x5FFF
    .db 0x1F
    .dw 511
    .db 15
    .dw 0x4FFF
    .db 0x10
    .dw 511
    .db 0
    .dw 0x6000
    .db 0x05
    .dw 511
    .db 0
    .dw 0x2000
    .db 0x00
    .dw 256
    .db 0
    .dw 0x3000
    .db 0x00
    .dw 0
    .db 0
    ; Disabled: the window still follows the bank writes.
    .dw 0x0000
    .db 0x00
    .dw 0
    .db 0xFF
    .dw 0x4000
    .db 0x09
    .dw 0
    .db 9
    .dw 0xFFFF

text_high_first:     .asciz "ROM bank after writing 0x3000, then 0x2000"
text_low_first:      .asciz "ROM bank after writing 0x2FFF, then 0x3FFF"
text_ram_banks:      .asciz "RAM bank selected through 0x5000"
text_disabled_write: .asciz "RAM bank after a write to disabled RAM"
