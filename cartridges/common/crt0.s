; Start-up of the self-checking cartridges: the entry point at 0x0100 keeps
; the A register the console started with (0x11 on the colour model, 0x01
; otherwise), puts the stack in high RAM (work RAM 0xD000-0xDFFF is banked on
; the colour model and some cartridges switch it), sends the cartridge's title
; over the serial port and enters `main` with interrupts off.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl cartridge_title

    .area _ENTRY (ABS)
    .org 0x100
    nop
    jp crt_start

    .area _CODE
crt_start:
    di
    ld sp, #0xFFFE
    ld (boot_a), a
    ld hl, #cartridge_title
    call print_str
    ld a, #0x0A
    call print_char
    jp main

    .area _DATA
boot_a::
    .ds 1
