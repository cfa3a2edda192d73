// The two DMA copies through the bus: OAM DMA from any page with its
// current banking, and the colour model's VRAM DMA with its lengths, its
// address rules and a run past the end of VRAM.
#include <gtest/gtest.h>

#include "memory/bank_fixture.h"
#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

// Never 0, so a byte that a copy reached is told from one it did not.
uint8_t pattern(unsigned i) { return static_cast<uint8_t>(1 + i % 251); }

// An image that is the pattern throughout (but for its two header bytes),
// booted, with work RAM, HRAM and IE patterned through the bus.
void boot_patterned(bool colour) {
    std::vector<uint8_t> image = make_image(0x8000, 0x00, colour);
    for (unsigned i = 0; i < image.size(); ++i)
        if (i != 0x143 && i != 0x147) image[i] = pattern(i);
    boot_image(image);
    for (unsigned address = 0xC000; address < 0xE000; ++address)
        bus_write8(static_cast<uint16_t>(address), pattern(address));
    for (unsigned address = 0xFF80; address <= 0xFFFF; ++address)
        bus_write8(static_cast<uint16_t>(address), pattern(address));
}

// The whole copy is done inside the write: OAM holds it at once.
TEST(OamDma, CopiesOnePageStartAtOnce) {
    for (uint8_t page : {0xC1, 0xDE, 0x80, 0x9F}) {
        boot_blank();
        for (unsigned i = 0; i < 0x100; ++i) bus_write8(static_cast<uint16_t>(page << 8 | i), pattern(i + page));
        bus_write8(0xFF46, page);
        for (unsigned i = 0; i < 160; ++i) ASSERT_EQ(oam[i], pattern(i + page)) << "page 0x" << std::hex << int(page) << " byte " << i;
        EXPECT_EQ(io_regs[IO_DMA], page);
    }
}

// The source is read through the bus: a banked ROM page shows the bank in
// view, and the echo area shows work RAM.
TEST(OamDma, SourceFollowsTheBanks) {
    boot_marked(8, 0x01);
    bus_write8(0x2000, 0x05);
    bus_write8(0xFF46, 0x40);
    EXPECT_EQ(oam[ROM_BANK_MARK], 5);

    bus_write8(0xD0A0, 0x3E);
    bus_write8(0xFF46, 0xF0);
    EXPECT_EQ(oam[0x9F], 0x00);
    bus_write8(0xD09F, 0x3F);
    bus_write8(0xFF46, 0xF0);
    EXPECT_EQ(oam[0x9F], 0x3F);
}

void hdma_set(uint16_t source, uint16_t dest) {
    bus_write8(0xFF51, static_cast<uint8_t>(source >> 8));
    bus_write8(0xFF52, static_cast<uint8_t>(source));
    bus_write8(0xFF53, static_cast<uint8_t>(dest >> 8));
    bus_write8(0xFF54, static_cast<uint8_t>(dest));
}

struct hdma_case {
    uint16_t source, dest;  // as written to HDMA1-HDMA4
    uint8_t control;        // written to HDMA5
    uint16_t from, to;      // where the copy really starts
    unsigned length;
};

// The source drops its low four bits, the destination is forced into VRAM
// but keeps them; bit 7 of HDMA5 changes nothing; the source may be any
// page and wraps at 0xFFFF.  Afterwards both registers point just past the
// copy.
TEST(Hdma, LengthsAndAddresses) {
    const hdma_case cases[] = {
        {0xC123, 0x0456, 0x03, 0xC120, 0x8456, 64},   {0xC000, 0x8000, 0x80, 0xC000, 0x8000, 16},
        {0xD00F, 0xF001, 0x01, 0xD000, 0x9001, 32},   {0x4000, 0x1000, 0x10, 0x4000, 0x9000, 272},
        {0xC000, 0x8800, 0x7F, 0xC000, 0x8800, 2048}, {0xC800, 0x8000, 0xFF, 0xC800, 0x8000, 2048},
        {0xFFF5, 0x7FE0, 0x01, 0xFFF0, 0x9FE0, 32},   {0x0008, 0xA100, 0x80, 0x0000, 0x8100, 16},
    };
    for (bool colour : {false, true}) {
        for (const auto& c : cases) {
            boot_patterned(colour);
            hdma_set(c.source, c.dest);
            bus_write8(0xFF55, c.control);
            SCOPED_TRACE(testing::Message() << std::hex << "source " << c.source << ", dest " << c.dest
                                            << ", HDMA5 " << int(c.control) << (colour ? ", colour" : ""));
            unsigned copied = 0;
            for (unsigned i = 0; i < 0x2000; ++i) copied += vram[i] != 0;
            EXPECT_EQ(copied, c.length);
            for (unsigned i = 0; i < c.length; ++i)
                ASSERT_EQ(bus_read8(static_cast<uint16_t>(c.to + i)), bus_read8(static_cast<uint16_t>(c.from + i))) << i;
            EXPECT_EQ(hdma_source, static_cast<uint16_t>(c.from + c.length));
            EXPECT_EQ(hdma_dest, static_cast<uint16_t>(c.to + c.length));
            EXPECT_EQ(bus_read8(0xFF55), 0xFF) << "done";
        }
    }
}

// A zero written to HDMA5 copies one block of 16 bytes; a second transfer
// without new addresses carries on where the first stopped.
TEST(Hdma, ZeroCopiesOneBlockAndTransfersContinue) {
    boot_blank(0x00, true);
    for (unsigned i = 0; i < 0x2000; ++i) wram[i] = pattern(i);
    hdma_set(0xC100, 0x8200);
    bus_write8(0xFF55, 0x00);
    EXPECT_EQ(bus_read8(0xFF55), 0xFF);
    for (unsigned i = 0; i < 16; ++i) ASSERT_EQ(vram[0x200 + i], wram[0x100 + i]) << i;
    EXPECT_EQ(vram[0x200 + 16], 0x00);
    EXPECT_EQ(hdma_source, 0xC110);

    bus_write8(0xFF55, 0x01);
    bus_write8(0xFF55, 0x00 | 0x02);
    for (unsigned i = 0; i < 16 + 32 + 48; ++i) ASSERT_EQ(vram[0x200 + i], wram[0x100 + i]) << i;
    EXPECT_EQ(vram[0x200 + 96], 0x00);
}

// Past 0x9FFF the copy carries on through the pages' own handlers: into
// cartridge RAM while it is enabled, and nowhere without a controller.
TEST(Hdma, RunPast9FFFGoesThroughTheNextPages) {
    boot_marked(4, 0x1A);
    bus_write8(0x0000, 0x0A);
    for (unsigned i = 0; i < 0x2000; ++i) wram[i] = pattern(i);
    hdma_set(0xC000, 0x9F00);
    bus_write8(0xFF55, 0x7F);
    for (unsigned i = 0; i < 0x100; ++i) ASSERT_EQ(vram[0x1F00 + i], pattern(i)) << i;
    for (unsigned i = 0x100; i < 0x800; ++i) ASSERT_EQ(ext_ram[i - 0x100], pattern(i)) << i;
    EXPECT_EQ(ext_ram[0x700], 0x00);
    EXPECT_EQ(hdma_dest, 0xA700);

    boot_blank();
    hdma_set(0xC000, 0x9FF0);
    bus_write8(0xFF55, 0x01);
    EXPECT_EQ(bus_read8(0xA000), 0xFF) << "nothing answers there";
    EXPECT_EQ(hdma_dest, 0xA010);
}

// The destination follows VBK; HDMA5 reads its stored value only in
// colour mode, and that is 0xFF outside a transfer.
TEST(Hdma, DestinationFollowsVbk) {
    boot_blank(0x00, true);
    for (unsigned i = 0; i < 0x2000; ++i) wram[i] = pattern(i);
    bus_write8(0xFF4F, 0x01);
    hdma_set(0xC000, 0x8000);
    bus_write8(0xFF55, 0x00);
    bus_write8(0xFF55, 0x01);
    EXPECT_EQ(vram[0x2000], pattern(0));
    EXPECT_EQ(vram[0x201F], pattern(0x1F));
    EXPECT_EQ(vram[0x0000], 0x00);
}

// Reading the register file while the copy runs shows the block count in
// HDMA5 on the colour model, 0xFF on the monochrome one.
TEST(Hdma, Hdma5ReadsTheBlockCountDuringTheCopy) {
    for (bool colour : {false, true}) {
        boot_blank(0x00, colour);
        hdma_set(0xFF50, 0x8000);
        bus_write8(0xFF55, 0x02);
        EXPECT_EQ(vram[0x05], colour ? 0x02 : 0xFF) << colour;
        EXPECT_EQ(bus_read8(0xFF55), 0xFF);
    }
}

}  // namespace
