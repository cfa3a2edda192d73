velkarn_cartridge(NAME dma SOURCES dma/dma.s RUNTIME TYPE 0x03 RAM_BANKS 1)
velkarn_cartridge_test(NAME dma FRAMES 60)
