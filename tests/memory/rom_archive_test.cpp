// Cartridges read from zip and gzip archives: the first .gb or .gbc member of
// a zip, stored or deflated, whatever comes before it; the whole of a gzip
// stream, every member of it, and zeros padding it; a member's name printed
// with its control characters escaped; and archives that cannot be used, each refused
// with its reason and nothing loaded: not an archive, no cartridge in it,
// encrypted, an unknown method, damaged, cut short, or more than 8 MiB
// unpacked however small the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "memory/rom.h"
#include "memory/rom_archive.h"
#include "support/archive_fixture.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"

namespace {

std::vector<uint8_t> cartridge(size_t size, uint8_t seed) {
    std::vector<uint8_t> image = make_image(size, 0x19, true);
    for (size_t i = 0x150; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + seed);
    return image;
}

class RomArchive : public ::testing::Test {
protected:
    scratch_folder scratch;
    std::string reason;

    void TearDown() override { rom_unload(); }
    bool load(const std::string& name, const std::vector<uint8_t>& file) {
        rom_unload();
        return rom_load_file(scratch.put(name, file).c_str(), reason);
    }
    static bool loaded_is(const std::vector<uint8_t>& image) {
        return rom_size == image.size() && std::memcmp(rom_image, image.data(), image.size()) == 0;
    }
};

TEST_F(RomArchive, TakesTheFirstCartridgeOfAZip) {
    std::vector<uint8_t> game = cartridge(0x20000, 1), other = cartridge(0x8000, 2);
    std::vector<uint8_t> zip = make_zip({{"readme.txt", {'h', 'i', '\n'}},
                                         {"manual/", {}, false},
                                         {"Game (Europe).GBC", game},
                                         {"other.gb", other}});
    ASSERT_TRUE(load("game.zip", zip)) << reason;
    EXPECT_TRUE(loaded_is(game));
    EXPECT_EQ(rom_padded_banks, 8u);
    ASSERT_TRUE(load("stored.ZIP", make_zip({{"other.gb", other, false}}))) << reason;
    EXPECT_TRUE(loaded_is(other));
}

TEST_F(RomArchive, TakesTheWholeOfAGzipStream) {
    std::vector<uint8_t> game = cartridge(0x40000, 3);
    ASSERT_TRUE(load("game.gb.gz", make_gzip(game))) << reason;
    EXPECT_TRUE(loaded_is(game));
    // Two members one after the other, as `cat a.gz b.gz` makes: one image.
    std::vector<uint8_t> first(game.begin(), game.begin() + 0x10000), rest(game.begin() + 0x10000, game.end());
    std::vector<uint8_t> joined = make_gzip(first), second = make_gzip(rest);
    joined.insert(joined.end(), second.begin(), second.end());
    ASSERT_TRUE(load("joined.gz", joined)) << reason;
    EXPECT_TRUE(loaded_is(game));
    // Zeros padding the file to a block's size after the last member, which
    // gzip(1) passes over.
    for (size_t padding : {size_t{1}, size_t{511}, size_t{200000}}) {
        std::vector<uint8_t> padded = make_gzip(game);
        padded.resize(padded.size() + padding, 0x00);
        ASSERT_TRUE(load("padded.gz", padded)) << padding << ": " << reason;
        EXPECT_TRUE(loaded_is(game));
    }
}

// A zip member's name is the archive maker's to choose, and a refusal
// prints it: a terminal must not receive its control characters (an
// escape sequence can retitle the window, clear the screen or worse).
TEST_F(RomArchive, ANameIsPrintedWithItsControlCharactersEscaped) {
    const std::string name = "\x1B]0;owned\x07\x1B[2J\r\x7F\xC2\x9B" "1m \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xFF\xC0\x9B.gb";
    std::vector<uint8_t> zip = make_zip({{name, cartridge(0x8000, 9)}});
    zip[ZIP_LOCAL_FLAGS] = 1;  // encrypted: refused with the name
    zip[zip_central_entry(zip, 0) + ZIP_CENTRAL_FLAGS] = 1;
    EXPECT_FALSE(load("game.zip", zip));
    EXPECT_EQ(reason,
              "'\\x1B]0;owned\\x07\\x1B[2J\\x0D\\x7F\\xC2\\x9B1m \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\\xFF\\xC0\\x9B.gb' in "
              "the archive is encrypted");
}

TEST_F(RomArchive, ExactlyEightMiBUnpackedIsTaken) {
    std::vector<uint8_t> big(ROM_MAX_IMAGE_SIZE, 0x00);
    ASSERT_TRUE(load("big.gz", make_gzip(big))) << reason;
    EXPECT_EQ(rom_size, ROM_MAX_IMAGE_SIZE);
    ASSERT_TRUE(load("big.zip", make_zip({{"big.gb", big}}))) << reason;
    EXPECT_EQ(rom_size, ROM_MAX_IMAGE_SIZE);
}

struct refused_case {
    const char* name;
    std::string file;  // the archive's name
    std::vector<uint8_t> bytes;
    std::string reason;
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> zip_with(size_t at_local, size_t at_central, uint8_t value) {
    std::vector<uint8_t> zip = make_zip({{"game.gb", cartridge(0x8000, 4)}});
    zip[at_local] = value;
    zip[zip_central_entry(zip, 0) + at_central] = value;
    return zip;
}

// A byte of the member's data changed, past its local header and name.
std::vector<uint8_t> damaged_data(bool deflated, size_t at) {
    std::vector<uint8_t> zip = make_zip({{"game.gb", cartridge(0x8000, 5), deflated}});
    zip[30 + 7 + at] ^= 0x55;
    return zip;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

const std::vector<uint8_t> over_limit(ROM_MAX_IMAGE_SIZE + 1, 0x00);

std::vector<uint8_t> gzip_then(const std::vector<uint8_t>& after) {
    std::vector<uint8_t> gzip = make_gzip(cartridge(0x8000, 6));
    gzip.insert(gzip.end(), after.begin(), after.end());
    return gzip;
}

std::vector<refused_case> refused_cases() {
    std::vector<uint8_t> zip = make_zip({{"game.gb", cartridge(0x8000, 6)}});
    std::vector<uint8_t> gzip = make_gzip(cartridge(0x8000, 6));
    return {
        {"raw_image_named_zip", "game.zip", cartridge(0x8000, 7), "not a zip archive"},
        {"empty_zip_file", "game.zip", {}, "empty file"},
        {"no_cartridge_in_zip", "game.zip", make_zip({{"readme.txt", {'x'}}, {"game.sav", {1, 2}}}),
         "it holds no .gb or .gbc file"},
        {"encrypted", "game.zip", zip_with(ZIP_LOCAL_FLAGS, ZIP_CENTRAL_FLAGS, 1),
         "'game.gb' in the archive is encrypted"},
        {"bzip2_method", "game.zip", zip_with(ZIP_LOCAL_METHOD, ZIP_CENTRAL_METHOD, 12),
         "'game.gb' in the archive is compressed with method 12, which velkarn does not read"},
        {"damaged_stored_data", "game.zip", damaged_data(false, 0x4000),
         "'game.gb' in the archive does not match its size and checksum: the archive is damaged"},
        {"damaged_deflated_data", "game.zip", damaged_data(true, 100),
         "'game.gb' in the archive does not match its size and checksum: the archive is damaged"},
        {"broken_deflate_stream", "game.zip", damaged_data(true, 0), "the compressed data are damaged"},
        {"zip_cut_short", "game.zip", cut(zip, zip.size() / 2), "not a zip archive"},
        {"zip_over_8_mib", "game.zip", make_zip({{"game.gb", over_limit}}),
         "'game.gb' in the archive unpacks to more than 8 MiB"},
        {"raw_image_named_gz", "game.gb.gz", cartridge(0x8000, 8), "not a gzip file"},
        {"empty_gz_file", "game.gz", {}, "empty file"},
        {"gz_cut_short", "game.gz", cut(gzip, gzip.size() / 2), "the archive is cut short"},
        {"gz_over_8_mib", "game.gz", make_gzip(over_limit), "it unpacks to more than 8 MiB"},
        {"gz_of_nothing", "game.gz", make_gzip({}), "the cartridge in the archive is empty"},
        {"gz_data_after_its_padding", "game.gz", gzip_then({0, 0, 0, 0, 0x1F, 0x8B}),
         "there is more data after the padding at the end of the compressed stream"},
        {"gz_garbage_after_it", "game.gz", gzip_then({0x42, 0, 0}), "the compressed data are damaged"},
    };
}

class RomArchiveRefused : public RomArchive, public ::testing::WithParamInterface<refused_case> {};

TEST_P(RomArchiveRefused, SaysWhyAndLoadsNothing) {
    const refused_case& c = GetParam();
    EXPECT_FALSE(load(c.file, c.bytes));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(rom_image, nullptr);
    EXPECT_EQ(rom_size, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RomArchiveRefused, ::testing::ValuesIn(refused_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte of a small zip and a small gzip file damaged in turn: each
// either loads (the damage fell where nothing is checked, such as a time
// stamp) or is refused with a reason, and nothing reads out of bounds; a
// damaged byte of the cartridge's compressed data, or of the gzip trailer
// with its checksum, is always refused.  (The last byte of a deflate stream
// may hold only the padding after its end code, which no inflater reads.)
TEST_F(RomArchive, ADamagedByteAnywhereIsLoadedOrRefusedSafely) {
    std::vector<uint8_t> image = make_image(0x8000, 0x00);
    std::vector<uint8_t> zip = make_zip({{"a.txt", {'x', 'y'}}, {"game.gb", image}});
    const char name[] = "game.gb";
    size_t data_start = std::search(zip.begin(), zip.end(), name, name + 7) - zip.begin() + 7;
    size_t data_end = zip[zip.size() - 6] | zip[zip.size() - 5] << 8;  // where the directory starts
    std::vector<uint8_t> gzip = make_gzip(image);
    struct damaged_case {
        std::string name;
        std::vector<uint8_t> archive;
        size_t checked_from, padding, checked_to;
    };
    constexpr size_t GZIP_HEADER = 10, GZIP_TRAILER = 8;
    size_t gzip_data_end = gzip.size() - GZIP_TRAILER;
    const damaged_case cases[] = {{"game.zip", zip, data_start, data_end - 1, data_end},
                                  {"game.gz", gzip, GZIP_HEADER, gzip_data_end - 1, gzip.size()}};
    for (const damaged_case& c : cases) {
        for (size_t at = 0; at < c.archive.size(); ++at) {
            std::vector<uint8_t> damaged = c.archive;
            damaged[at] ^= 0xA5;
            bool checked = at >= c.checked_from && at < c.checked_to && at != c.padding;
            if (load(c.name, damaged)) {
                EXPECT_FALSE(checked) << c.name << " byte " << at << " damaged, yet loaded";
                EXPECT_LE(rom_size, ROM_MAX_IMAGE_SIZE);
            } else {
                EXPECT_FALSE(reason.empty()) << c.name << " byte " << at;
                EXPECT_EQ(rom_image, nullptr) << c.name << " byte " << at;
            }
        }
    }
}

}  // namespace
