// bank_stamp: writes a signature into every 16 KiB bank of a cartridge image,
// so that a test cartridge can tell which bank a controller has put where.
// Bank b gets, in its last four bytes (offset 0x3FFC of the bank), the bytes
// b AND 0xFF, b >> 8 and their complements.  Those bytes must still hold the
// filler 0xFF that makebin leaves in unused space: a cartridge whose code or
// data has grown into them is refused rather than silently broken.
//
// Usage: bank_stamp IMAGE   (the image is rewritten in place)
#include <cstdio>
#include <vector>

constexpr long BANK_SIZE = 0x4000;
constexpr long SIGNATURE_OFFSET = 0x3FFC;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: bank_stamp IMAGE\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "r+b");
    if (!file) {
        std::fprintf(stderr, "bank_stamp: cannot open '%s'\n", argv[1]);
        return 1;
    }
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::vector<unsigned char> image(size > 0 ? static_cast<size_t>(size) : 0);
    std::rewind(file);
    bool ok = size >= BANK_SIZE && size % BANK_SIZE == 0 &&
              std::fread(image.data(), 1, image.size(), file) == image.size();
    if (!ok) std::fprintf(stderr, "bank_stamp: '%s' is not a whole number of banks\n", argv[1]);
    for (long bank = 0; ok && bank < size / BANK_SIZE; ++bank) {
        unsigned char* signature = &image[static_cast<size_t>(bank * BANK_SIZE + SIGNATURE_OFFSET)];
        for (int i = 0; i < 4 && ok; ++i)
            ok = signature[i] == 0xFF;
        if (!ok) {
            std::fprintf(stderr, "bank_stamp: bank %ld of '%s' uses its signature bytes\n", bank, argv[1]);
            break;
        }
        signature[0] = static_cast<unsigned char>(bank & 0xFF);
        signature[1] = static_cast<unsigned char>(bank >> 8);
        signature[2] = static_cast<unsigned char>(~bank & 0xFF);
        signature[3] = static_cast<unsigned char>((~bank >> 8) & 0xFF);
    }
    if (ok) {
        std::rewind(file);
        ok = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    }
    ok = std::fclose(file) == 0 && ok;
    return ok ? 0 : 1;
}
