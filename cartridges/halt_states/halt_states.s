; Waits as games make them in the states where the emulation takes its
; shortcuts: the CPU halted in the vertical blank until an LY=LYC interrupt
; of a line there, halted with the LCD off until the timer's overflow, and
; spinning on a jump to itself (JR to its own address) until an interrupt
; whose handler leaves the spin, with the LCD on and off.  Each wait must be
; ended by its interrupt, in the line or the count of overflows wanted; the
; schedule comparison (velkarn-schedule-check) runs the same waits on the
; plain schedule.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _VECTORS (ABS)
    .org 0x48
    jp stat_isr
    .org 0x50
    jp timer_isr

    .area _DATA
irqs:       .ds 1   ; interrupts taken since the counter was cleared
spin_exit:  .ds 1   ; 1: the timer's handler leaves the spin it interrupted

    .area _CODE
cartridge_title::
    .asciz "halt_states"

stat_isr:
    push af
    ld a, (irqs)
    inc a
    ld (irqs), a
    pop af
    reti

; Counts the overflow; when a spin waits for it, drops the spin's return
; address and goes on after the spin instead.
timer_isr:
    push af
    ld a, (irqs)
    inc a
    ld (irqs), a
    ld a, (spin_exit)
    or a
    jr nz, 1$
    pop af
    reti
1$: xor a
    ld (spin_exit), a
    pop af
    add sp, #2
    ei
    jp spun

main::
    xor a
    ld (spin_exit), a
    ldh (rIF), a
    ; Halted in the vertical blank: LY=LYC interrupts of lines 146, 150 and
    ; 153, three frames running.
    ld a, #0x40
    ldh (rSTAT), a
    ld a, #0x02
    ldh (rIE), a
    xor a
    ld (irqs), a
    ld c, #3
1$: ld hl, #vblank_lines
2$: ld a, (hl+)
    or a
    jr z, 3$
    ldh (rLYC), a
    ld b, a
    ei
    halt
    di
    ld a, b
    cp #153
    jr z, 2$            ; line 153 reads LY 0 after its first M-cycle
    ldh a, (rLY)
    push hl
    ld hl, #text_woken_line
    call expect
    pop hl
    jr 2$
3$: dec c
    jr nz, 1$
    ld a, (irqs)
    ld b, #9
    ld hl, #text_vblank_wakes
    call expect
    xor a
    ldh (rSTAT), a

    ; A spin on a jump to itself in the vertical blank, left through the
    ; timer's handler (TAC 0x05, 16 cycles a step: 256 cycles from 0xF0).
    ld a, #144
    call wait_line
    call spin_on_timer

    ; The LCD off, switched off in the middle of line 60's mode 3 (as some
    ; games do, against the rule of the vertical blank): halted until the
    ; timer's overflow, twenty times (TAC 0x04, 1024 cycles a step: 16 steps
    ; from 0xF0, four lines each), then a spin, then the LCD on again for a
    ; frame.
    ld a, #60
    call wait_line
5$: ldh a, (rSTAT)
    and #0x03
    cp #0x03
    jr nz, 5$
    xor a
    ldh (rLCDC), a
    ld a, #0xF0
    ldh (rTMA), a
    ldh (rTIMA), a
    xor a
    ldh (rIF), a
    ld (irqs), a
    ld a, #0x04
    ldh (rIE), a
    ldh (rTAC), a
    ld c, #20
4$: ei
    halt
    di
    dec c
    jr nz, 4$
    xor a
    ldh (rTAC), a
    ld a, (irqs)
    ld b, #20
    ld hl, #text_off_wakes
    call expect
    call spin_on_timer
    ld a, #0x91
    ldh (rLCDC), a
    ld a, #1
    call wait_frames
    jp pass

; Spins on JR to itself until the timer's handler leaves the spin: TAC
; 0x05 from TIMA 0xF0, so the overflow comes 256 cycles on.
spin_on_timer:
    xor a
    ldh (rTMA), a
    ldh (rIF), a
    ld a, #0xF0
    ldh (rTIMA), a
    ld a, #1
    ld (spin_exit), a
    ld a, #0x04
    ldh (rIE), a
    ld a, #0x05
    ldh (rTAC), a
    ei
spin:
    jr spin
spun:
    di
    xor a
    ldh (rTAC), a
    ld a, (spin_exit)
    ld b, #0
    ld hl, #text_spin_left
    call expect
    ret

vblank_lines:
    .db 146, 150, 153, 0
text_woken_line:
    .asciz "LY after an LY=LYC wake in the vertical blank"
text_vblank_wakes:
    .asciz "LY=LYC wakes in the vertical blank"
text_off_wakes:
    .asciz "timer wakes with the LCD off"
text_spin_left:
    .asciz "the spin left through the timer's handler"
