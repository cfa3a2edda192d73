; The serial port with no partner, as a program that waits for its own
; transfers sees it: a byte sent on the internal clock is done after about
; 1 ms, with SC bit 7 clear, 0xFF received in SB and the serial interrupt
; requested.  The texts naming each part are themselves sent that way, by
; polling SC and then by halting until the serial interrupt; a transfer on
; the external clock never ends.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x58
    jp serial_isr

    .area _CODE
cartridge_title::
    .asciz "serial"

; Notes SC as the handler finds it and counts the entries.
serial_isr:
    push af
    ldh a, (rSC)
    ld (isr_sc), a
    ld a, (isr_count)
    inc a
    ld (isr_count), a
    pop af
    reti

main::
    xor a
    ldh (rIE), a
    ldh (rIF), a
    ld hl, #text_polling
    call send_polling
    ld hl, #text_halting
    call send_halting

    ; The external clock: nothing shifts, for two frames and more.
    xor a
    ldh (rIF), a
    ld a, #0x0A
    ldh (rSB), a
    ld a, #0x80
    ldh (rSC), a
    ld a, #2
    call wait_frames
    ldh a, (rSC)
    and #0x80
    ld b, #0x80
    ld hl, #text_external_sc
    call expect
    ldh a, (rIF)
    and #0x08
    ld b, #0
    ld hl, #text_external_if
    call expect
    xor a
    ldh (rSC), a
    jp pass

; HL: a text ending in 0, sent byte by byte, each transfer awaited by
; polling SC bit 7.  A transfer takes 4096 cycles, about 68 passes of the
; 60-cycle poll; BC counts them.
send_polling:
    ld a, (hl+)
    or a
    ret z
    ldh (rSB), a
    xor a
    ldh (rIF), a
    ld a, #0x81
    ldh (rSC), a
    ld bc, #0
1$: inc bc
    ldh a, (rSC)
    bit 7, a
    jr z, 2$
    ld a, b
    cp #0x10
    jr c, 1$
    ld hl, #text_never
    jp fail
2$: push hl
    ld a, b
    ld b, #0
    ld hl, #text_poll_passes
    call expect
    ld a, c
    ld b, #55
    ld c, #80
    call expect_between
    call check_received
    ldh a, (rIF)
    and #0x08
    ld b, #0x08
    ld hl, #text_polled_if
    call expect
    pop hl
    jr send_polling

; HL: a text ending in 0, sent byte by byte, the CPU halted until the
; serial interrupt of each transfer.
send_halting:
    ld a, (hl+)
    or a
    ret z
    ldh (rSB), a
    xor a
    ld (isr_count), a
    ldh (rIF), a
    ld a, #0x08
    ldh (rIE), a
    ld a, #0x81
    ldh (rSC), a
    ei
    halt
    nop
    di
    xor a
    ldh (rIE), a
    push hl
    ld a, (isr_count)
    ld b, #1
    ld hl, #text_isr_count
    call expect
    ld a, (isr_sc)
    and #0x80
    ld b, #0
    ld hl, #text_isr_sc
    call expect
    call check_received
    pop hl
    jr send_halting

; The byte received with nothing connected.
check_received:
    ldh a, (rSB)
    ld b, #0xFF
    ld hl, #text_received
    jp expect

text_polling:          .asciz "polling SC\n"
text_halting:          .asciz "halting for the serial interrupt\n"
text_never:            .asciz "transfer polled for 4096 passes never ended"
text_poll_passes:      .asciz "passes of the SC poll for one transfer"
text_polled_if:        .asciz "IF bit 3 after a polled transfer"
text_received:         .asciz "SB after a transfer"
text_isr_count:        .asciz "serial interrupts for one transfer"
text_isr_sc:           .asciz "SC bit 7 in the serial handler"
text_external_sc:      .asciz "SC bit 7 two frames into an external-clock transfer"
text_external_if:      .asciz "IF bit 3 two frames into an external-clock transfer"

    .area _DATA
isr_count: .ds 1
isr_sc:    .ds 1
