; MBC3 bank switching on a 128-bank image with four RAM banks.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "mbc3"

main::
    ; Every bank from 1 to 127.
    ld de, #1
1$: ld a, e
    ld (0x2000), a
    ld hl, #text_every_bank
    call expect_rom_bank
    inc e
    bit 7, e
    jr z, 1$

    ; A signature in each RAM bank.
    ld a, #0x0A
    ld (0x0000), a
    ld a, #4
    call write_ram_signatures

    ld hl, #steps
    call run_bank_steps
    ld a, #0x99
    ld (0xA000), a
    ld b, #2
    ld hl, #text_disabled_write
    call expect_ram_bank
    call check_ram_enable
    jp pass

; The register writes, the ROM bank then at 0x4000 and the RAM bank at 0xA000.
; The loop above left ROM bank 127; RAM bank 3 is shown.
steps:
    .dw 0x2000
    .db 0x00
    .dw 1
    .db 3
    .dw 0x2000
    .db 0x80
    .dw 0
    .db 3
    .dw 0x3FFF
    .db 0x81
    .dw 1
    .db 3
    .dw 0x2000
    .db 0xFF
    .dw 127
    .db 3
    .dw 0x2000
    .db 0x45
    .dw 69
    .db 3
    .dw 0x4000
    .db 0x0A
    .dw 69
    .db 2
    .dw 0x5FFF
    .db 0x01
    .dw 69
    .db 1
    .dw 0x4000
    .db 0x08
    .dw 69
    .db 0
    .dw 0x4000
    .db 0x0B
    .dw 69
    .db 3
    .dw 0x4000
    .db 0x0C
    .dw 69
    .db 0
    .dw 0x4000
    .db 0xF9
    .dw 69
    .db 1
    .dw 0x6000
    .db 0x00
    .dw 69
    .db 1
    .dw 0x7FFF
    .db 0x01
    .dw 69
    .db 1
    ; Disabled: the window still follows the bank writes.
    .dw 0x0000
    .db 0x00
    .dw 69
    .db 0xFF
    .dw 0x4000
    .db 0x02
    .dw 69
    .db 2
    .dw 0x0000
    .db 0x00
    .dw 69
    .db 0xFF
    .dw 0x6000
    .db 0x00
    .dw 69
    .db 2
    .dw 0xFFFF

text_every_bank:     .asciz "ROM bank after writing its number to 0x2000"
text_disabled_write: .asciz "RAM bank after a write to disabled RAM"
