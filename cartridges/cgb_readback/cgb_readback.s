; Colour registers the way games read them back.  A speed switch made only
; after KEY1 says the speed is normal, as games guard it, and back; an
; interrupt handler that saves VBK and SVBK, works in other banks and
; restores what it read, while the main code fills its own banks; and a
; VRAM DMA of one block (HDMA5 = 0).
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "cgb_readback"

; Counts its entries in VRAM bank 1 and work RAM bank 7, and in isr_count.
timer_isr:
    push af
    push hl
    ldh a, (rVBK)
    push af
    ldh a, (rSVBK)
    push af
    ld a, #1
    ldh (rVBK), a
    ld a, #7
    ldh (rSVBK), a
    ld hl, #0x9800
    inc (hl)
    ld hl, #0xD000
    inc (hl)
    ld hl, #isr_count
    inc (hl)
    pop af
    ldh (rSVBK), a
    pop af
    ldh (rVBK), a
    pop hl
    pop af
    reti

main::
    ; To double speed and back, each switch only after KEY1 bit 7 shows
    ; the other speed: a frame then holds twice the loop passes.
    ld de, #0x0607
    ld hl, #text_normal_passes
    call expect_frame_passes
    call to_double_speed
    ldh a, (rKEY1)
    ld b, #0xFE
    ld hl, #text_key1_double
    call expect
    call to_double_speed
    ld de, #0x0D0E
    ld hl, #text_double_passes
    call expect_frame_passes
    call to_normal_speed
    ldh a, (rKEY1)
    ld b, #0x7E
    ld hl, #text_key1_normal
    call expect
    ld de, #0x0607
    ld hl, #text_normal_passes
    call expect_frame_passes

    ; The rest writes VRAM: with the LCD off, as on the console.
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    call clear_banks

    ; The handler's banks and the main code's: the timer interrupts every
    ; 4096 cycles while bank 3 and VRAM bank 0 are filled 16 times over.
    ld a, #3
    ldh (rSVBK), a
    xor a
    ldh (rVBK), a
    ld (isr_count), a
    ldh (rTMA), a
    ldh (rIF), a
    ld a, #0x04
    ldh (rIE), a
    ld a, #0x05
    ldh (rTAC), a
    ei
    ld c, #16
1$: ld hl, #0xD100
    ld de, #0x8100
2$: ld a, l
    add a, c
    ld (hl+), a
    ld (de), a
    inc de
    ld a, l
    or a
    jr nz, 2$
    dec c
    jr nz, 1$
    di
    xor a
    ldh (rTAC), a
    ld a, (isr_count)
    ld b, #40
    ld c, #80
    ld hl, #text_isr_count
    call expect_between

    ; Bank 3 and VRAM bank 0 hold the last pass, i + 1 at offset i.
    ld hl, #0xC400
3$: ld a, l
    inc a
    ld (hl+), a
    ld a, l
    or a
    jr nz, 3$
    ld hl, #0xC400
    ld de, #0xD100
    ld bc, #0x100
    call expect_block
    .asciz "work RAM bank 3 filled by the main code"
    ld hl, #0xC400
    ld de, #0x8100
    ld bc, #0x100
    call expect_block
    .asciz "VRAM bank 0 filled by the main code"
    ; The handler's banks have its count and nothing of the main code's.
    ld a, #7
    ldh (rSVBK), a
    ld a, #1
    ldh (rVBK), a
    ld hl, #0xC800
    ld de, #0xD100
    ld bc, #0x100
    call expect_block
    .asciz "work RAM bank 7 untouched by the main code"
    ld hl, #0xC800
    ld de, #0x8100
    ld bc, #0x100
    call expect_block
    .asciz "VRAM bank 1 untouched by the main code"
    ld a, (isr_count)
    ld b, a
    ld a, (0xD000)
    ld hl, #text_isr_bank7
    call expect
    ld a, (0x9800)
    ld hl, #text_isr_vram1
    call expect

    ; HDMA5 = 0: one block of 16 bytes, from 0xC400 to 0x8300 of bank 1.
    ld a, #0xC4
    ldh (rHDMA1), a
    xor a
    ldh (rHDMA2), a
    ld a, #0x83
    ldh (rHDMA3), a
    xor a
    ldh (rHDMA4), a
    ldh (rHDMA5), a
    ld hl, #0xC400
    ld de, #0x8300
    ld bc, #16
    call expect_block
    .asciz "VRAM after HDMA5 = 0"
    ld hl, #0xC800
    ld de, #0x8310
    ld bc, #16
    call expect_block
    .asciz "VRAM past the block of HDMA5 = 0"
    jp pass

; D..E: the high byte of the loop passes a frame must hold, HL: the text.
expect_frame_passes:
    call frame_passes
    ld a, b
    ld b, d
    ld c, e
    jp expect_between

; Switches to double speed unless KEY1 bit 7 already says so.
to_double_speed:
    ldh a, (rKEY1)
    bit 7, a
    ret nz
    jr switch_speed

; Switches to normal speed unless KEY1 bit 7 already says so.
to_normal_speed:
    ldh a, (rKEY1)
    bit 7, a
    ret z
switch_speed:
    ld a, #0x01
    ldh (rKEY1), a
    stop
    ret

; Zeroes 0xD000-0xD1FF of work RAM banks 3 and 7, 0x8000-0x9FFF of both
; VRAM banks and the zero block at 0xC800.
clear_banks:
    ld hl, #0xC800
    call clear_page
    ld a, #3
    ldh (rSVBK), a
    call clear_d000
    ld a, #7
    ldh (rSVBK), a
    call clear_d000
    xor a
    ldh (rVBK), a
    call clear_vram
    ld a, #1
    ldh (rVBK), a
clear_vram:
    ld hl, #0x8000
1$: xor a
    ld (hl+), a
    ld a, h
    cp #0xA0
    jr nz, 1$
    ret
clear_d000:
    ld hl, #0xD000
    call clear_page
; HL: a 256-byte page to zero; returns HL at the next page.
clear_page:
    xor a
    ld (hl+), a
    ld a, l
    or a
    jr nz, clear_page
    ret

text_normal_passes: .asciz "loop passes per frame at normal speed, high byte"
text_double_passes: .asciz "loop passes per frame at double speed, high byte"
text_key1_double:   .asciz "KEY1 after switching to double speed"
text_key1_normal:   .asciz "KEY1 after switching back"
text_isr_count:     .asciz "timer interrupts during the fill"
text_isr_bank7:     .asciz "handler's count in work RAM bank 7"
text_isr_vram1:     .asciz "handler's count in VRAM bank 1"

    .area _VECTORS (ABS)
    .org 0x50
    jp timer_isr

    .area _DATA
isr_count: .ds 1
