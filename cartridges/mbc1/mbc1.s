; MBC1 bank switching on a 128-bank image with four RAM banks.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "mbc1"

main::
    ; Every bank whose low five bits are not all 0, in ROM banking mode.
    ld de, #1
1$: ld a, e
    and #0x1F
    jr z, 2$
    ld (0x2000), a
    ld a, e
    rlca
    rlca
    rlca
    and #0x03
    ld (0x4000), a
    ld hl, #text_every_bank
    call expect_rom_bank
2$: inc e
    bit 7, e
    jr z, 1$

    ; A signature in each RAM bank, selected in RAM banking mode.
    ld a, #0x0A
    ld (0x0000), a
    ld a, #0x01
    ld (0x6000), a
    ld a, #4
    call write_ram_signatures
    xor a
    ld (0x4000), a

    ld hl, #steps
    call run_bank_steps

    ; 0x0000-0x3FFF shows bank 0 in RAM banking mode with RAM bank 3 and
    ; the low bits 0x1F.
    ld a, (0x3FFC)
    ld b, #0
    ld hl, #text_bank0
    call expect
    ld a, (0x3FFD)
    call expect

    ; A disabled RAM keeps its window where bank writes put it: the bytes
    ; read are that bank's, and writes are still lost.
    ld hl, #disabled_steps
    call run_bank_steps
    ld a, #0x99
    ld (0xA000), a
    ld b, #1
    ld hl, #text_disabled_write
    call expect_ram_bank
    call check_ram_enable
    jp pass

; The register writes, the ROM bank then at 0x4000 and the RAM bank at 0xA000.
; The loop above left the low bits 0x1F and the upper bits 3; RAM banking
; mode is on and its latch holds RAM bank 0.
steps:
    .dw 0x6000
    .db 0x00
    .dw 127
    .db 0
    .dw 0x4000
    .db 0x01
    .dw 63
    .db 0
    .dw 0x2000
    .db 0x00
    .dw 33
    .db 0
    .dw 0x2000
    .db 0x20
    .dw 32
    .db 0
    .dw 0x2000
    .db 0x60
    .dw 32
    .db 0
    .dw 0x2000
    .db 0xE3
    .dw 35
    .db 0
    .dw 0x4000
    .db 0x03
    .dw 99
    .db 0
    .dw 0x2000
    .db 0x40
    .dw 96
    .db 0
    .dw 0x4000
    .db 0xFE
    .dw 64
    .db 0
    .dw 0x4000
    .db 0x00
    .dw 0
    .db 0
    .dw 0x2000
    .db 0x00
    .dw 1
    .db 0
    .dw 0x5FFF
    .db 0x02
    .dw 65
    .db 0
    .dw 0x3FFF
    .db 0x07
    .dw 71
    .db 0
    .dw 0x6000
    .db 0x01
    .dw 7
    .db 0
    .dw 0x4000
    .db 0x03
    .dw 7
    .db 3
    .dw 0x4000
    .db 0x02
    .dw 7
    .db 2
    .dw 0x2000
    .db 0x25
    .dw 5
    .db 2
    .dw 0x7FFF
    .db 0x00
    .dw 69
    .db 0
    .dw 0x4000
    .db 0x01
    .dw 37
    .db 0
    .dw 0x6000
    .db 0x01
    .dw 5
    .db 2
    .dw 0x4000
    .db 0x00
    .dw 5
    .db 0
    .dw 0x6000
    .db 0x02
    .dw 37
    .db 0
    .dw 0x6000
    .db 0x03
    .dw 5
    .db 0
    .dw 0x4000
    .db 0x03
    .dw 5
    .db 3
    .dw 0x2000
    .db 0x1F
    .dw 31
    .db 3
    .dw 0xFFFF

disabled_steps:
    .dw 0x0000
    .db 0x00
    .dw 31
    .db 0xFF
    .dw 0x4000
    .db 0x01
    .dw 31
    .db 1
    .dw 0xFFFF

text_every_bank:     .asciz "ROM bank after writing its bits to 0x2000 and 0x4000"
text_bank0:          .asciz "bank at 0x0000-0x3FFF in RAM banking mode"
text_disabled_write: .asciz "RAM bank after a write to disabled RAM"
