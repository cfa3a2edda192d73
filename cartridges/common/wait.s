; Waits on the LCD by polling LY, for cartridges that run with interrupts off,
; the measure of a frame in loop passes, and a wait of a known length.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
; A: the line.  Returns once LY reads A (at once if it already does).  Keeps
; every register but A and F.
wait_line::
    push bc
    ld b, a
1$: ldh a, (rLY)
    cp b
    jr nz, 1$
    pop bc
    ret

; A: a number of frames, 1 to 255.  Each counts once LY has left line 144 and
; come back to it.  Keeps every register but A and F.
wait_frames::
    push bc
    ld b, a
1$: ldh a, (rLY)
    cp #144
    jr z, 1$
2$: ldh a, (rLY)
    cp #144
    jr nz, 2$
    dec b
    jr nz, 1$
    pop bc
    ret

; Returns BC: passes of a 40-cycle loop from the start of line 145 to the
; next start of line 144, a measure of the instructions a frame holds.
frame_passes::
    ld a, #145
    call wait_line
    ld bc, #0
1$: inc bc
    ldh a, (rLY)
    cp #144
    jr nz, 1$
    ret

; BC: iterations of 28 cycles (BC 0: 65536 of them).  Leaves BC 0; changes A
; and F.
delay::
    dec bc
    ld a, b
    or c
    jr nz, delay
    ret
