// Page 0xF: the echo of work RAM, OAM, the I/O register file with its side
// effects (OAM DMA and VRAM DMA started, VRAM and work RAM banks), HRAM
// and IE.
#pragma once
#include <cstdint>

// The three bank bits last written to SVBK (0 selects bank 1 but reads 0).
extern uint8_t svbk_register;

uint8_t read_high_page(uint16_t address);
void write_high_page(uint16_t address, uint8_t value);
void high_page_clear_state();
