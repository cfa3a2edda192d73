// Writes the seed corpora of the archive and recording fuzzers:
//   reader_seeds ARCHIVE_DIR RECORDING_DIR
// Archives: a zip with the cartridge stored and one with it deflated after
// other members, a gzip file of one member, of two, and padded with zeros.
// Recordings (recording_fuzzer.cpp's flag byte, then the file): of the
// fuzzer's cartridge from power-on, with no frames, with a few frames and
// button changes, and with two checkpoints, each identity and checksum
// left for the fuzzer to put in.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "recording_cartridge.h"
#include "support/archive_fixture.h"

using bytes = std::vector<uint8_t>;

static bool write_file(const std::string& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

static void put32(bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct change {
    uint32_t frame;
    uint8_t line, button;
};

// The flag byte, then a recording of frames frames with the changes: the
// counts at their offsets (battery 36, start 40, changes 44, frames 48).
static bytes recording(uint32_t frames, const std::vector<change>& changes) {
    bytes out(1 + 52 + RECORDING_FUZZ_BATTERY, 0);
    put32(out, 1 + 36, static_cast<uint32_t>(RECORDING_FUZZ_BATTERY));
    put32(out, 1 + 44, static_cast<uint32_t>(changes.size()));
    put32(out, 1 + 48, frames);
    for (const change& c : changes) {
        bytes entry(6, 0);
        put32(entry, 0, c.frame);
        entry[4] = c.line;
        entry[5] = c.button;
        out.insert(out.end(), entry.begin(), entry.end());
    }
    out.resize(out.size() + 4 * (frames / 60) + 8, 0);
    return out;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: reader_seeds ARCHIVE_DIR RECORDING_DIR\n", stderr);
        return 2;
    }
    std::string archives = argv[1], recordings = argv[2];
    bytes image = recording_fuzz_cartridge();
    bytes half(image.begin(), image.begin() + 0x4000), rest(image.begin() + 0x4000, image.end());
    bytes joined = make_gzip(half), second = make_gzip(rest);
    joined.insert(joined.end(), second.begin(), second.end());
    bytes padded = make_gzip(image);
    padded.resize(padded.size() + 512, 0);
    bool ok = write_file(archives + "/stored.zip", make_zip({{"game.gb", image, false}})) &&
              write_file(archives + "/deflated.zip", make_zip({{"readme.txt", {'h', 'i'}}, {"dir/", {}, false},
                                                               {"Game (Europe).gbc", image}})) &&
              write_file(archives + "/one.gz", make_gzip(image)) && write_file(archives + "/two.gz", joined) &&
              write_file(archives + "/padded.gz", padded);
    ok = write_file(recordings + "/no-frames.vkr", recording(0, {})) &&
         write_file(recordings + "/presses.vkr",
                    recording(7, {{1, 0, 0x87}, {3, 10, 0x07}, {4, 0, 0x80}, {4, 153, 0x00}, {7, 0, 0x81}})) &&
         write_file(recordings + "/checkpoints.vkr", recording(125, {{60, 20, 0x82}, {119, 153, 0x02}})) && ok;
    if (!ok) std::fputs("reader_seeds: some seeds are missing\n", stderr);
    return ok ? 0 : 1;
}
