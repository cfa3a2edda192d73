; The cartridge clock's count within a second, on the emulated time that
; velkarn-headless gives it (which follows the CPU's cycles, 4194304 a
; second, to the cycle):
;   - a write to the seconds register starts the second afresh: written a
;     quarter of a second into a second, the seconds step a whole second
;     (32768 passes of a 128-cycle loop) after the write;
;   - the halt bit keeps the count within the second: halted a quarter of a
;     second after a seconds write, the clock steps three quarters of a
;     second after it runs again, however long it was halted;
;   - the registers read their latched copy: a value written after a latch
;     reads back only after the next latch, and the one latched before
;     until then.
; The loop latches and reads the seconds every pass; the count it reports
; includes the few cycles before its first pass, hence a range of one pass.
    .include "hardware.inc"
    .include "runtime.inc"

    .area _CODE
cartridge_title::
    .asciz "clock_ticks"

; Clock registers by their bank numbers.
RTC_S = 0x08
RTC_DH = 0x0C

main::
    ld a, #0x0A
    ld (0x0000), a
    ld a, #RTC_S
    ld (0x4000), a

    ; A quarter of a second in, the seconds written.
    call quarter_second
    xor a
    ld (0xA000), a
    call passes_to_next_second
    ld bc, #32767
    ld hl, #text_after_write
    call expect_passes

    ; Written again, halted a quarter of a second later, halted for a
    ; quarter, run again: three quarters to go.
    xor a
    ld (0xA000), a
    call quarter_second
    ld a, #RTC_DH
    ld (0x4000), a
    ld a, #0x40
    ld (0xA000), a
    call quarter_second
    xor a
    ld (0xA000), a
    ld a, #RTC_S
    ld (0x4000), a
    call passes_to_next_second
    ld bc, #24575
    ld hl, #text_after_halt
    call expect_passes

    ; The registers read their latched copy: with the clock halted, 5
    ; written and latched, then 17 written, the seconds read 5 until the
    ; next latch and 17 after it.
    ld a, #RTC_DH
    ld (0x4000), a
    ld a, #0x40
    ld (0xA000), a
    ld a, #RTC_S
    ld (0x4000), a
    ld a, #5
    ld (0xA000), a
    call latch
    ld a, #17
    ld (0xA000), a
    ld a, (0xA000)
    ld b, #5
    ld hl, #text_before_latch
    call expect
    call latch
    ld a, (0xA000)
    ld b, #17
    ld hl, #text_after_latch
    call expect
    jp pass

latch:
    xor a
    ld (0x6000), a
    inc a
    ld (0x6000), a
    ret

; DE: the passes counted, BC: the lower of the two counts accepted, HL: the
; text.  A count outside is reported with its four digits.
expect_passes:
    ld a, e
    sub c
    ld c, a
    ld a, d
    sbc a, b
    jr nz, 1$
    ld a, c
    cp #2
    ret c
1$: call fail_text
    ld a, d
    call print_hex
    ld a, e
    call print_hex
    jp stop_failed

; HL: what was checked: "Failed: " and the text, then " got ".
fail_text:
    push hl
    ld hl, #text_failed
    call print_str
    pop hl
    call print_str
    ld hl, #text_got
    jp print_str

; Latches and reads the seconds until they differ from what the first pass
; read.  Returns DE: the passes, 128 cycles each.
passes_to_next_second:
    ld hl, #0x6000
    xor a
    ld (hl), a
    inc a
    ld (hl), a
    ld a, (0xA000)
    ld b, a
    ld de, #0
1$: xor a
    ld (hl), a
    inc a
    ld (hl), a
    ld a, (0xA000)
    inc de
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    cp b
    jr z, 1$
    ret

; 1048576 cycles, give or take a few: 37449 passes of 28.
quarter_second:
    ld bc, #37449
1$: dec bc
    ld a, b
    or c
    jr nz, 1$
    ret

text_failed:      .asciz "Failed: "
text_got:         .asciz " got "
text_after_write: .asciz "passes from a seconds write to the next second"
text_after_halt:  .asciz "passes from the end of a halt to the next second"
text_before_latch: .asciz "seconds written after a latch, read before the next"
text_after_latch: .asciz "seconds written after a latch, read after the next"
