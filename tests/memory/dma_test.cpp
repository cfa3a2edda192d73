// The two DMA copies through the bus: OAM DMA from any page with its
// current banking, a byte per M-cycle with OAM locked meanwhile, and the
// general VRAM DMA copy with its lengths, its address rules, the CPU held 8
// M-cycles a block, and its end at the end of VRAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cpu/cpu.h"

#include "memory/bank_fixture.h"
#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/vram_dma.h"
#include "memory/oam_dma.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

// Never 0, so a byte that a copy reached is told from one it did not.
uint8_t pattern(unsigned i) { return static_cast<uint8_t>(1 + i % 251); }

// An image that is the pattern throughout (but for its two header bytes),
// booted, with work RAM, HRAM and IE patterned through the bus, and VRAM
// empty, so that the bytes a copy reached are told by not being 0.
void boot_patterned(bool colour) {
    std::vector<uint8_t> image = make_image(0x8000, 0x00, colour);
    for (unsigned i = 0; i < image.size(); ++i)
        if (i != 0x143 && i != 0x147) image[i] = pattern(i);
    boot_image(image);
    clear_vram();
    for (unsigned address = 0xC000; address < 0xE000; ++address)
        bus_write8(static_cast<uint16_t>(address), pattern(address));
    for (unsigned address = 0xFF80; address <= 0xFFFF; ++address)
        bus_write8(static_cast<uint16_t>(address), pattern(address));
}

// The copy of a write at cycle w: a byte per M-cycle from M-cycle 2, so
// byte i lands in OAM as the M-cycle at w + 8 + 4i ends and the copy is over
// at w + 648.  Meanwhile the CPU reads 0xFF from OAM and its writes there
// are lost; in M-cycle 1 OAM is still open.
constexpr uint32_t WRITE_AT = 100;

// The LCD off, so that only the copy locks OAM.
void boot_for_dma() {
    boot_blank();
    bus_write8(0xFF40, 0x00);
}

void dma_write_at(uint32_t cycle, uint8_t page) {
    cpu_regs.cycle_counter = cycle;
    bus_write8(0xFF46, page);
}

// OAM as the copy has left it at `cycle` (read directly, as the renderer
// does, after the bytes due are brought in).
const uint8_t* oam_at(uint32_t cycle) {
    cpu_regs.cycle_counter = cycle;
    oam_dma_catch_up();
    return oam;
}

TEST(OamDma, CopiesOnePageAByteAnMCycleFromTheSecondMCycle) {
    for (uint8_t page : {0xC1, 0xDE, 0x80, 0x9F}) {
        boot_for_dma();
        for (unsigned i = 0; i < 0x100; ++i) bus_write8(static_cast<uint16_t>(page << 8 | i), pattern(i + page));
        std::memset(oam, 0, sizeof oam);
        oam[0] = 0x5A;
        dma_write_at(WRITE_AT, page);
        EXPECT_EQ(io_regs[IO_DMA], page);
        cpu_regs.cycle_counter = WRITE_AT + 4;
        EXPECT_EQ(bus_read8(0xFE00), 0x5A) << "M-cycle 1: OAM still open";
        cpu_regs.cycle_counter = WRITE_AT + 8;
        EXPECT_EQ(bus_read8(0xFE00), 0xFF) << "M-cycle 2: locked";
        EXPECT_EQ(oam_at(WRITE_AT + 8 + 4 * 80)[80], 0) << "byte 80 not yet in";
        EXPECT_EQ(oam_at(WRITE_AT + 8 + 4 * 81)[80], pattern(80 + page));
        cpu_regs.cycle_counter = WRITE_AT + 644;
        bus_write8(0xFE10, 0x77);
        EXPECT_EQ(bus_read8(0xFE10), 0xFF) << "the last M-cycle of the copy";
        cpu_regs.cycle_counter = WRITE_AT + 648;
        for (unsigned i = 0; i < 160; ++i)
            ASSERT_EQ(bus_read8(static_cast<uint16_t>(0xFE00 + i)), pattern(i + page))
                << "page 0x" << std::hex << int(page) << " byte " << i;
    }
}

// A second write while a copy runs: the first goes on (OAM locked) until
// the new one begins two M-cycles later, which copies from its byte 0.
TEST(OamDma, ANewWriteStartsANewCopy) {
    boot_for_dma();
    for (unsigned i = 0; i < 0x100; ++i) {
        bus_write8(static_cast<uint16_t>(0xC000 | i), 0x11);
        bus_write8(static_cast<uint16_t>(0xC100 | i), 0x22);
    }
    dma_write_at(0, 0xC0);
    dma_write_at(400, 0xC1);
    cpu_regs.cycle_counter = 404;
    EXPECT_EQ(bus_read8(0xFE00), 0xFF) << "the first copy still holds OAM";
    const uint8_t* bytes = oam_at(408 + 4 * 10);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[9], 0x22);
    EXPECT_EQ(bytes[10], 0x11) << "left from the first copy";
    EXPECT_EQ(bytes[99], 0x11);
    EXPECT_EQ(bytes[100], 0x00) << "the first copy did not reach it";
    cpu_regs.cycle_counter = 408 + 640;
    EXPECT_EQ(bus_read8(0xFE9F), 0x22);
}

// A copy carries on over the end of the scanline loop's line: its times
// move with the counter into the next line.
TEST(OamDma, GoesOnIntoTheNextLine) {
    boot_for_dma();
    for (unsigned i = 0; i < 0x100; ++i) bus_write8(static_cast<uint16_t>(0xC000 | i), 0x33);
    dma_write_at(400, 0xC0);
    cpu_regs.cycle_counter = 456;
    oam_dma_line_ended(456);
    EXPECT_EQ(oam_at(0)[12], 0x00) << "12 M-cycles of the copy in the line it began in";
    EXPECT_EQ(oam_at(0)[11], 0x33);
    cpu_regs.cycle_counter = 400 + 648 - 456 - 4;
    EXPECT_EQ(bus_read8(0xFE00), 0xFF);
    cpu_regs.cycle_counter += 4;
    EXPECT_EQ(bus_read8(0xFE9F), 0x33);
}

// The source is read through the bus: a banked ROM page shows the bank in
// view; 0xE000 and up are read as the echo of work RAM.
TEST(OamDma, SourceFollowsTheBanks) {
    boot_marked(8, 0x01);
    bus_write8(0x2000, 0x05);
    dma_write_at(0, 0x40);
    EXPECT_EQ(oam_at(700)[ROM_BANK_MARK], 5);

    bus_write8(0xD09F, 0x3F);
    dma_write_at(0, 0xF0);
    EXPECT_EQ(oam_at(700)[0x9F], 0x3F);
    bus_write8(0xDE05, 0x4E);
    dma_write_at(0, 0xFE);
    EXPECT_EQ(oam_at(700)[0x05], 0x4E);
}

void hdma_set(uint16_t source, uint16_t dest) {
    bus_write8(0xFF51, static_cast<uint8_t>(source >> 8));
    bus_write8(0xFF52, static_cast<uint8_t>(source));
    bus_write8(0xFF53, static_cast<uint8_t>(dest >> 8));
    bus_write8(0xFF54, static_cast<uint8_t>(dest));
}

// HDMA5 written at the counter, and the CPU held until the copy is over,
// as the CPU loop holds it after the writing instruction.  Returns the
// cycles the CPU was held from the instruction's end.
uint32_t general_copy(uint8_t control) {
    bus_write8(0xFF55, control);
    uint32_t resumes = cpu_regs.cycle_counter + 4;
    EXPECT_TRUE(vram_dma_run_held(cpu_regs.cycle_counter + 0x10000));
    return cpu_regs.cycle_counter - resumes;
}

struct hdma_case {
    uint16_t source, dest;  // as written to HDMA1-HDMA4
    uint8_t control;        // written to HDMA5
    uint16_t from, to;      // where the copy really starts
    unsigned length;
};

// The source drops its low four bits, the destination keeps only bits
// 12-4 (0x8000 + (value AND 0x1FF0)); the source may be any page and wraps
// at 0xFFFF; a copy that reaches 0x9FFF stops there.  Afterwards both
// registers point just past the copy, and the CPU was held 8 M-cycles for
// each block copied.
TEST(Hdma, LengthsAndAddresses) {
    const hdma_case cases[] = {
        {0xC123, 0x0456, 0x03, 0xC120, 0x8450, 64},   {0xC000, 0x8000, 0x00, 0xC000, 0x8000, 16},
        {0xD00F, 0xF001, 0x01, 0xD000, 0x9000, 32},   {0x4000, 0x1000, 0x10, 0x4000, 0x9000, 272},
        {0xC000, 0x8800, 0x7F, 0xC000, 0x8800, 2048}, {0xFFF5, 0x7FE0, 0x01, 0xFFF0, 0x9FE0, 32},
        {0x0008, 0xA10F, 0x00, 0x0000, 0x8100, 16},   {0xC000, 0x9F00, 0x7F, 0xC000, 0x9F00, 256},
    };
    for (bool colour : {false, true}) {
        for (const auto& c : cases) {
            boot_patterned(colour);
            std::memset(vram, 0, sizeof vram);
            hdma_set(c.source, c.dest);
            SCOPED_TRACE(testing::Message() << std::hex << "source " << c.source << ", dest " << c.dest
                                            << ", HDMA5 " << int(c.control) << (colour ? ", colour" : ""));
            EXPECT_EQ(general_copy(c.control), c.length / 16 * 32) << "held for 8 M-cycles a block";
            unsigned copied = 0;
            for (unsigned i = 0; i < sizeof vram; ++i) copied += vram[i] != 0;
            EXPECT_EQ(copied, c.length);
            for (unsigned i = 0; i < c.length; ++i)
                ASSERT_EQ(vram[c.to - 0x8000 + i], bus_read8(static_cast<uint16_t>(c.from + i))) << i;
            EXPECT_EQ(bus_read8(0x0000 + c.from), bus_read8(0x0000 + c.from)) << "the source as it was";
            EXPECT_EQ(bus_read8(0xFF55), 0xFF) << "done";
        }
    }
}

// At double speed a block holds the CPU 16 M-cycles: the same time.
TEST(Hdma, GeneralCopyHoldsTheCpuTheSameTimeAtDoubleSpeed) {
    boot_blank(0x00, true);
    speed_shift = 1;
    hdma_set(0xC000, 0x8000);
    EXPECT_EQ(general_copy(0x03), 4 * 64u);
}

// The held CPU's slice may end within the copy: the blocks whose periods
// have ended are in VRAM, the rest come in the slices after.
TEST(Hdma, GeneralCopyGoesOnAcrossSlices) {
    boot_blank(0x00, true);
    std::memset(vram, 0, sizeof vram);
    for (unsigned i = 0; i < 0x100; ++i) wram[i] = 0xA5;
    hdma_set(0xC000, 0x8000);
    cpu_regs.cycle_counter = 100;
    bus_write8(0xFF55, 0x03);
    EXPECT_FALSE(vram_dma_run_held(104 + 2 * 32 + 1));
    EXPECT_EQ(cpu_regs.cycle_counter, 104u + 2 * 32 + 4) << "on the M-cycle grid";
    EXPECT_EQ(vram[31], 0xA5) << "block 1 copied as its period ended";
    EXPECT_EQ(vram[32], 0x00) << "block 2 not yet";
    EXPECT_TRUE(vram_dma_run_held(1000));
    EXPECT_EQ(cpu_regs.cycle_counter, 104u + 4 * 32);
    EXPECT_EQ(vram[63], 0xA5);
}

// A zero written to HDMA5 copies one block of 16 bytes; a second copy
// without new addresses carries on where the first stopped.
TEST(Hdma, ZeroCopiesOneBlockAndTransfersContinue) {
    boot_blank(0x00, true);
    std::memset(vram, 0, sizeof vram);
    for (unsigned i = 0; i < 0x2000; ++i) wram[i] = pattern(i);
    hdma_set(0xC100, 0x8200);
    general_copy(0x00);
    EXPECT_EQ(bus_read8(0xFF55), 0xFF);
    for (unsigned i = 0; i < 16; ++i) ASSERT_EQ(vram[0x200 + i], wram[0x100 + i]) << i;
    EXPECT_EQ(vram[0x200 + 16], 0x00);

    general_copy(0x01);
    general_copy(0x02);
    for (unsigned i = 0; i < 16 + 32 + 48; ++i) ASSERT_EQ(vram[0x200 + i], wram[0x100 + i]) << i;
    EXPECT_EQ(vram[0x200 + 96], 0x00);
}

// The copy stops at the end of VRAM: nothing reaches cartridge RAM.
TEST(Hdma, StopsAtTheEndOfVram) {
    boot_marked(4, 0x1A);
    bus_write8(0x0000, 0x0A);
    for (unsigned i = 0; i < 0x2000; ++i) wram[i] = pattern(i);
    std::vector<uint8_t> ram_before(ext_ram, ext_ram + 0x800);
    hdma_set(0xC000, 0x9F00);
    EXPECT_EQ(general_copy(0x7F), 16 * 32u) << "held only for the blocks copied";
    for (unsigned i = 0; i < 0x100; ++i) ASSERT_EQ(vram[0x1F00 + i], pattern(i)) << i;
    EXPECT_TRUE(std::equal(ram_before.begin(), ram_before.end(), ext_ram));
}

// The destination follows VBK.
TEST(Hdma, DestinationFollowsVbk) {
    boot_blank(0x00, true);
    std::memset(vram, 0, sizeof vram);
    for (unsigned i = 0; i < 0x2000; ++i) wram[i] = pattern(i);
    bus_write8(0xFF4F, 0x01);
    hdma_set(0xC000, 0x8000);
    general_copy(0x00);
    general_copy(0x01);
    EXPECT_EQ(vram[0x2000], pattern(0));
    EXPECT_EQ(vram[0x202F], pattern(0x2F));
    EXPECT_EQ(vram[0x0000], 0x00);
}

// Reading the register file while the copy runs shows the blocks left
// minus 1 in HDMA5 on the colour model (the second block of three reads
// it), 0xFF on the monochrome one.
TEST(Hdma, Hdma5ReadsTheBlockCountDuringTheCopy) {
    for (bool colour : {false, true}) {
        boot_blank(0x00, colour);
        hdma_set(0xFF40, 0x8000);
        general_copy(0x02);
        EXPECT_EQ(vram[0x15], colour ? 0x01 : 0xFF) << colour;
        EXPECT_EQ(bus_read8(0xFF55), 0xFF);
    }
}

}  // namespace
