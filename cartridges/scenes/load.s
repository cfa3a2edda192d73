; What the scene cartridges share: switching the LCD off to load VRAM and
; OAM, and the copy and fill loops they load with.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl lcd_off, copy_bytes, fill_bytes

    .area _CODE
; Waits for the vertical blank (LY 144) and switches the LCD off, so that
; VRAM and OAM can be written freely.  Keeps every register but A and F.
lcd_off::
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    ret

; HL: where to, DE: where from, BC: how many bytes (1 to 65535).  Returns
; HL and DE just past the copies.
copy_bytes::
    ld a, (de)
    ld (hl+), a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, copy_bytes
    ret

; HL: where to, E: the byte, BC: how many (1 to 65535).  Returns HL just past
; the filled bytes.
fill_bytes::
    ld a, e
    ld (hl+), a
    dec bc
    ld a, b
    or c
    jr nz, fill_bytes
    ret
