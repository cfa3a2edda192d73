; window_still: the puzzle screen standing (window.s).
    .globl window_changes
    .area _CODE
window_changes:: .db 0
