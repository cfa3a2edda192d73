// PLACEHOLDER: the high page comes with its issue.
#include "memory/high_page.h"

#include "memory/stores.h"

uint16_t hdma_source;
uint16_t hdma_dest;
uint16_t hdma_remaining;
uint8_t hdma5_value;

uint8_t read_high_page(uint16_t address) {
    if (address >= 0xFF80 && address <= 0xFFFE) return hram[address - 0xFF80];
    if (address == 0xFFFF) return ie_register;
    if (address >= 0xFF00 && address < 0xFF50) return io_regs[address - 0xFF00];
    return 0xFF;
}

void write_high_page(uint16_t address, uint8_t value) {
    if (address >= 0xFF80 && address <= 0xFFFE) hram[address - 0xFF80] = value;
    else if (address == 0xFFFF) ie_register = value;
    else if (address >= 0xFF00 && address < 0xFF50) io_regs[address - 0xFF00] = value;
}

void high_page_clear_state() {
    hdma_source = hdma_dest = hdma_remaining = 0;
    hdma5_value = 0;
}
