; window_busy: the puzzle screen in play (window.s).
    .globl window_changes
    .area _CODE
window_changes:: .db 1
