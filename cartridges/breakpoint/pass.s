; Ends with LD B,B and the passing registers B, C, D, E, H, L = 3, 5, 8, 13,
; 21, 34.  On the way it shows what a headless run keeps to itself: it is an
; MBC3 cartridge with a clock, RAM and a battery (type 0x10) that counts its
; runs in RAM and reads its clock after 150 frames, a little over two
; seconds of emulated time.  The clock's seconds go to 0xFF80 and the run
; count to 0xFF81, for the memory file.
    .include "hardware.inc"
    .include "runtime.inc"

RAM_ENABLE = 0x0000
RAM_BANK   = 0x4000
CLOCK_LATCH = 0x6000
CLOCK_SECONDS = 0x08
RAM_START  = 0xA000
SEEN_SECONDS = 0xFF80
SEEN_RUNS  = 0xFF81

    .area _CODE
cartridge_title::
    .asciz "breakpoint <pass> & LD B,B"

main::
    ld a, #0x0A
    ld (RAM_ENABLE), a
    xor a
    ld (RAM_BANK), a
    ld hl, #RAM_START
    inc (hl)
    ld a, (hl)
    ldh (SEEN_RUNS - 0xFF00), a
    ld a, #150
    call wait_frames
    xor a
    ld (CLOCK_LATCH), a
    inc a
    ld (CLOCK_LATCH), a
    ld a, #CLOCK_SECONDS
    ld (RAM_BANK), a
    ld a, (RAM_START)
    ldh (SEEN_SECONDS - 0xFF00), a
    xor a
    ld (RAM_BANK), a
    ld b, #3
    ld c, #5
    ld d, #8
    ld e, #13
    ld h, #21
    ld l, #34
1$: ld b, b
    jr 1$
