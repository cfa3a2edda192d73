; OAM DMA on the CPU's clock in every state of the LCD.  For each of a list
; of lines, and once with the LCD off, a copy from work RAM is started as
; LY shows that line, from HRAM, followed by the usual wait of 160 M-cycles
; there; right after it the source is overwritten.  Every one of the 160
; bytes must be in OAM by then, whatever the LCD was doing: the first byte
; that is not (read with the LCD off, where OAM is always open) fails the
; run with the line the copy began on.
    .include "hardware.inc"
    .include "runtime.inc"
    .globl install_dma_routine, fill_shadow, check_oam, shadow, hram_dma

    .area _CODE
cartridge_title::
    .asciz "dma_timing"

main::
    ld hl, #dma_routine
    ld b, #dma_routine_end - dma_routine
    call install_dma_routine

    ld hl, #start_lines
1$: ld a, (hl+)
    cp #0xFF
    jr z, 2$
    push hl
    ld (case_line), a
    call fill_shadow
    ld a, (case_line)
    call wait_line
    call copy_then_overwrite
    ; OAM is read with the LCD off, turned off in the vertical blank.
    ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    call check_case
    ld a, #0x91
    ldh (rLCDC), a
    pop hl
    jr 1$

    ; The LCD off throughout the copy.
2$: ld a, #144
    call wait_line
    xor a
    ldh (rLCDC), a
    ld a, #0xFF
    ld (case_line), a
    call fill_shadow
    call copy_then_overwrite
    call check_case
    jp pass

; The lines a copy is started on: the visible lines well before the
; vertical blank, the last ten before it, and the vertical blank.
start_lines:
    .db 0, 60, 133, 134, 135, 136, 138, 140, 142, 143, 144, 148, 152, 0xFF

; The copy from the shadow, the wait in HRAM, and the source cleared at once.
copy_then_overwrite:
    ld a, #>shadow
    call hram_dma
    ld hl, #shadow
    xor a
    ld b, #160
1$: ld (hl+), a
    dec b
    jr nz, 1$
    ret

check_case:
    call check_oam
    ret nc
    push af
    push bc
    ld hl, #text_late
    call print_str
    ld a, (case_line)
    call print_hex
    ld hl, #text_byte
    call print_str
    pop bc
    ld a, b
    call print_hex
    ld hl, #text_got
    call print_str
    pop af
    call print_hex
    jp stop_failed

; Copied to HRAM: the standard start and wait of 160 M-cycles.
dma_routine:
    ldh (rDMA), a
    ld a, #40
1$: dec a
    jr nz, 1$
    ret
dma_routine_end:

text_late: .asciz "Failed: OAM DMA late, started on line (FF: LCD off) "
text_byte: .asciz ", first late byte "
text_got:  .asciz ", OAM holds "

    .area _DATA
case_line: .ds 1
