; "Press any key" the way games wait for it: HALT with the joypad interrupt
; enabled, woken by the press.  The headless runner presses Start at frame
; 20, A at frame 40 and Down at frame 60.  First the button row is selected
; and only the joypad interrupt enabled: Start must wake the CPU.  Then the
; direction row is selected and VBlank enabled too, so the CPU wakes every
; frame: A, outside the row, must not end the wait, Down must.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x40
    reti
    .org 0x60
    jp joypad_isr

    .area _CODE
cartridge_title::
    .asciz "joypad_wake"

joypad_isr:
    push af
    ld a, (joypad_irqs)
    inc a
    ld (joypad_irqs), a
    pop af
    reti

main::
    xor a
    ld (joypad_irqs), a
    ld a, #0x10
    ldh (rJOYP), a
    xor a
    ldh (rIF), a
    ld a, #0x10
    ldh (rIE), a
    ei
    halt
    nop
    di
    ld a, (joypad_irqs)
    ld b, #1
    ld hl, #text_start_irqs
    call expect
    ldh a, (rJOYP)
    ld b, #0xD7
    ld hl, #text_start_held
    call expect
    ; Until Start is let go.
1$: ldh a, (rJOYP)
    cp #0xDF
    jr nz, 1$

    ; The direction row, woken every frame by VBlank, for at most 120.
    ld a, #0x20
    ldh (rJOYP), a
    xor a
    ld (joypad_irqs), a
    ldh (rIF), a
    ld a, #0x11
    ldh (rIE), a
    ld c, #120
    ei
2$: halt
    nop
    ld a, (joypad_irqs)
    or a
    jr nz, 3$
    dec c
    jr nz, 2$
    di
    ld hl, #text_no_down
    jp fail
3$: di
    ldh a, (rJOYP)
    ld b, #0xE7
    ld hl, #text_down_held
    call expect
    jp pass

text_start_irqs:  .asciz "joypad interrupts through HALT, Start pressed"
text_start_held:  .asciz "button row when the HALT ended"
text_no_down:     .asciz "no joypad interrupt in 120 frames of the direction row"
text_down_held:   .asciz "direction row when the joypad interrupt came"

    .area _DATA
joypad_irqs: .ds 1
