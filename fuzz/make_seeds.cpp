// Writes the fuzzer's seed corpus into a directory:
//   make_seeds DIR [CARTRIDGE...]
// Every cartridge named (the project's own, the public test cartridges) is
// copied with the fuzzer's trailer (a saved clock, clock steps, buttons, a
// save state's edits, a recording) appended.  Then come crafted images: one per cartridge type the machine
// tells apart, in both modes, each holding a short program that pokes what
// a hostile cartridge would reach for first (bank registers, external RAM,
// the clock registers, VRAM and work RAM banks, palette memory, both DMAs,
// the timer, the LCD and interrupts), and images of awkward sizes.  The
// fuzzer mutates from there.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// The fuzzer's trailer: a saved clock (registers 0, saved at time 0), clock
// steps (seconds, cubed: from none to months), then buttons: Start, A, Down,
// Right, B + Left, nothing, enough to leave a title screen.
static const uint8_t saved_clock[48] = {};
static const uint8_t script_steps[16] = {0, 1, 2, 4, 16, 40, 100, 255,
                                         0x00, 0x80, 0x00, 0x10, 0x08, 0x01, 0x22, 0x00};
// The save state, taken after step 3: four edits that change nothing (the
// first magic byte written over itself), then four that put 0xFF at offsets
// spread over the pieces, from the CPU's registers to the picture.
static const uint8_t state_script[33] = {
    3,
    0x00, 0x00, 0x00, 'V', 0x00, 0x00, 0x00, 'V', 0x00, 0x00, 0x00, 'V', 0x00, 0x00, 0x00, 'V',
    0x1A, 0x00, 0x00, 0xFF, 0x00, 0x40, 0x00, 0xFF, 0x00, 0x00, 0x02, 0xFF, 0x30, 0x75, 0x03, 0xFF,
};

// The recording, started from the machine's state after the steps and
// lasting 7 frames: Start pressed and released, A released on the frame's
// last line, Right pressed and released between the same two lines, Down
// for one line; no edits.
static const uint8_t recording_script[65] = {
    0x0F,
    1, 0, 0, 0, 0, 0x87,   3, 0, 0, 0, 10, 0x07,  4, 0, 0, 0, 0, 0x84,  5, 0, 0, 0, 153, 0x04,
    6, 0, 0, 0, 0, 0x80,   6, 0, 0, 0, 0, 0x00,   7, 0, 0, 0, 0, 0x83,  7, 0, 0, 0, 1, 0x03,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// The probe program at 0x0150 (hand-assembled gbz80).
static const uint8_t probe_program[] = {
    0xF3,                    // di
    0x31, 0xFE, 0xFF,        // ld sp,0xFFFE
    0x3E, 0x0A, 0xEA, 0x00, 0x00,  // ld a,0x0A; ld (0x0000),a  external RAM on
    0x3E, 0x03, 0xEA, 0x00, 0x21,  // ld a,3; ld (0x2100),a     ROM bank 3
    0x3E, 0x01, 0xEA, 0x00, 0x30,  // ld a,1; ld (0x3000),a     MBC5 high bank bit
    0xEA, 0x00, 0x40,        // ld (0x4000),a               RAM bank / MBC1 upper bits
    0xEA, 0x00, 0x60,        // ld (0x6000),a               MBC1 mode / MBC3 latch
    0x21, 0x00, 0xA0,        // ld hl,0xA000
    0x77,                    // ld (hl),a
    0xFA, 0x00, 0x40,        // ld a,(0x4000)               the switched bank
    0x3E, 0x08, 0xEA, 0x00, 0x40,  // ld a,8; ld (0x4000),a     MBC3 clock: seconds
    0x3E, 0x3B, 0xEA, 0x00, 0xA0,  // ld a,59; ld (0xA000),a    set them
    0xAF, 0xEA, 0x00, 0x60,  // xor a; ld (0x6000),a            latch: 0 then 1
    0x3C, 0xEA, 0x00, 0x60,  // inc a; ld (0x6000),a
    0xFA, 0x00, 0xA0,        // ld a,(0xA000)
    0x3E, 0x01, 0xE0, 0x4F,  // ld a,1; ldh (VBK),a
    0x3E, 0x02, 0xE0, 0x70,  // ld a,2; ldh (SVBK),a
    0x3E, 0x80, 0xE0, 0x68,  // ld a,0x80; ldh (BCPS),a     auto-increment
    0x3E, 0x1F, 0xE0, 0x69,  // ld a,0x1F; ldh (BCPD),a
    0x3E, 0x80, 0xE0, 0x6A,  // ld a,0x80; ldh (OCPS),a
    0x3E, 0x7C, 0xE0, 0x6B,  // ld a,0x7C; ldh (OCPD),a
    0x3E, 0xC0, 0xE0, 0x51,  // HDMA1: source 0xC000
    0x3E, 0x00, 0xE0, 0x52,  // HDMA2
    0x3E, 0x80, 0xE0, 0x53,  // HDMA3: destination 0x8000
    0x3E, 0x00, 0xE0, 0x54,  // HDMA4
    0x3E, 0x01, 0xE0, 0x55,  // HDMA5: general copy of 32 bytes
    0x3E, 0xC0, 0xE0, 0x46,  // DMA from 0xC000
    0x3E, 0x05, 0xE0, 0x07,  // TAC: timer on, 262144 Hz
    0x3E, 0x01, 0xE0, 0x4D,  // KEY1: prepare a speed switch
    0x10, 0x00,              // stop
    0x3E, 0xF3, 0xE0, 0x40,  // LCDC: LCD, window, sprites, background on
    0x3E, 0x78, 0xE0, 0x41,  // STAT: every interrupt source
    0x3E, 0x1F, 0xE0, 0xFF,  // IE: all five
    0xFB,                    // ei
    0x76, 0x00, 0x18, 0xFC,  // loop: halt; nop; jr loop
};

// Interrupt handler at each vector: read the button row of JOYP, return.
static const uint8_t vector_handler[] = {0x3E, 0x10, 0xE0, 0x00, 0xF0, 0x00, 0xD9};

static bytes probe_image(size_t size, uint8_t type, uint8_t colour_flag) {
    bytes image(size, 0x00);
    for (size_t bank = 0; bank * 0x4000 < size; ++bank) image[bank * 0x4000] = static_cast<uint8_t>(bank);
    for (uint16_t vector = 0x40; vector <= 0x60 && vector + sizeof vector_handler <= size; vector += 8)
        std::copy(std::begin(vector_handler), std::end(vector_handler), image.begin() + vector);
    static const uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};  // nop; jp 0x0150
    if (size >= 0x150 + sizeof probe_program) {
        std::copy(std::begin(entry), std::end(entry), image.begin() + 0x100);
        std::copy(std::begin(probe_program), std::end(probe_program), image.begin() + 0x150);
    }
    if (size > 0x147) {
        image[0x143] = colour_flag;
        image[0x147] = type;
    }
    return image;
}

static bool write_seed(const std::string& path, bytes data) {
    data.insert(data.end(), std::begin(saved_clock), std::end(saved_clock));
    data.insert(data.end(), std::begin(script_steps), std::end(script_steps));
    data.insert(data.end(), std::begin(state_script), std::end(state_script));
    data.insert(data.end(), std::begin(recording_script), std::end(recording_script));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: make_seeds DIR [CARTRIDGE...]\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        if (!in.is_open() || image.empty() || !write_seed(dir + "/cart-" + name, image)) {
            std::fprintf(stderr, "make_seeds: cannot copy '%s'\n", argv[i]);
            ok = false;
        }
    }
    // Every type with a controller of its own, types the console has but the
    // machine runs without one, and values no cartridge uses.
    static const uint8_t types[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x06, 0x08, 0x0F, 0x10, 0x11,
                                    0x12, 0x13, 0x19, 0x1A, 0x1B, 0x1E, 0x20, 0xFC, 0xFF};
    for (uint8_t type : types)
        for (uint8_t colour : {0x00, 0x80}) {
            char name[64];
            std::snprintf(name, sizeof name, "/probe-type%02x-%s", type, colour ? "cgb" : "dmg");
            ok = write_seed(dir + name, probe_image(0x8000, type, colour)) && ok;
        }
    // Sizes: shorter than the header, one bank, not whole banks, and counts
    // of 64, 256 (kept as 0 by the bank count) and 512 banks.
    static const struct { size_t size; uint8_t type; uint8_t colour; } sized[] = {
        {0x100, 0x01, 0x00},    {0x150, 0x19, 0x80},    {0x4000, 0x01, 0x80},
        {0xA000, 0x01, 0x00},   {0x100000, 0x03, 0x80}, {0x400000, 0x01, 0x00},
        {0x400000, 0x13, 0x80}, {0x800000, 0x1A, 0x80},
    };
    for (const auto& entry : sized) {
        char name[64];
        std::snprintf(name, sizeof name, "/size-%zx-type%02x", entry.size, entry.type);
        ok = write_seed(dir + name, probe_image(entry.size, entry.type, entry.colour)) && ok;
    }
    if (!ok) std::fputs("make_seeds: some seeds are missing\n", stderr);
    return ok ? 0 : 1;
}
