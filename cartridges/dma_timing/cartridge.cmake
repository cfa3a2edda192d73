velkarn_cartridge(NAME dma_timing SOURCES dma_timing/dma_timing.s dma_timing/oam_copy.s RUNTIME)
velkarn_cartridge_test(NAME dma_timing FRAMES 60)
velkarn_cartridge(NAME dma_lcd_off SOURCES dma_timing/dma_lcd_off.s dma_timing/oam_copy.s RUNTIME)
velkarn_cartridge_test(NAME dma_lcd_off FRAMES 40000)
