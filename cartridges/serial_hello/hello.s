; Sends a text over the serial port: each byte to SB, then 0x81 to SC.
    .include "hardware.inc"
    .include "entry.inc"
start:
    ld sp, #0xFFFE
    ld hl, #message
next:
    ld a, (hl+)
    or a
    jr z, done
    ldh (rSB), a
    ld a, #0x81
    ldh (rSC), a
    jr next
done:
    jr done

message:
    .ascii "Hello from velkarn\nPassed\n"
    .db 0
