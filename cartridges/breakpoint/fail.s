; Ends with LD B,B and the failing registers: B, C, D, E, H, L = 0x42 each.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "breakpoint <fail> & LD B,B"

main::
    ld a, #0x42
    ld b, a
    ld c, a
    ld d, a
    ld e, a
    ld h, a
    ld l, a
1$: ld b, b
    jr 1$
