// The cartridge image: read whole at start-up (or unpacked from a zip or
// gzip archive, rom_archive.cpp), padded with 0xFF to whole 16 KiB banks (at
// least two, so 0x0000-0x7FFF always lies inside it), and the report line
// "ROM type: %d, ROM size: %d bytes".
#include "memory/rom.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory/disk_file.h"
#include "memory/program_name.h"
#include "memory/rom_archive.h"
#include "memory/stores.h"

uint8_t* rom_image;
size_t rom_size;
unsigned rom_padded_banks;
unsigned rom_bank_mask;

static bool rom_allocate(size_t size) {
    size_t banks = (size + ROM_BANK_SIZE - 1) / ROM_BANK_SIZE;
    if (banks < 2) banks = 2;
    rom_unload();
    rom_image = static_cast<uint8_t*>(std::malloc(banks * ROM_BANK_SIZE));
    if (!rom_image) return false;
    std::memset(rom_image + size, 0xFF, banks * ROM_BANK_SIZE - size);
    rom_size = size;
    rom_padded_banks = static_cast<unsigned>(banks);
    rom_bank_mask = std::bit_ceil(rom_padded_banks) - 1;
    return true;
}

bool rom_load_bytes(const uint8_t* data, size_t size) {
    if (size == 0 || size > ROM_MAX_IMAGE_SIZE || !rom_allocate(size)) return false;
    std::memcpy(rom_image, data, size);
    return true;
}

// An image without the whole header is no cartridge: the machine would
// run on from 0x0100 through bytes that are not there.
static const char* rom_short_reason(uint64_t size) {
    static char reason[96];
    if (size >= ROM_MIN_IMAGE_SIZE) return nullptr;
    std::snprintf(reason, sizeof reason, "it holds %llu byte%s, less than the cartridge header (0x%zX bytes)",
                  static_cast<unsigned long long>(size), size == 1 ? "" : "s", ROM_MIN_IMAGE_SIZE);
    return reason;
}

// The image of an archive, unpacked whole before it takes the place of the
// image in memory.
static bool rom_load_archive(int fd, uint64_t size, rom_archive_kind kind, std::string& reason) {
    std::vector<uint8_t> image;
    if (!rom_archive_unpack(fd, size, kind, image, reason)) return false;
    if (const char* short_image = rom_short_reason(image.size())) {
        reason = short_image;
        return false;
    }
    if (rom_load_bytes(image.data(), image.size())) return true;
    reason = std::strerror(ENOMEM);
    return false;
}

// The file is opened without blocking, so that a FIFO with no writer cannot
// hang start-up, and refused unless it is a regular file.
bool rom_load_file(const char* path, std::string& reason) {
    uint64_t size = 0;
    const char* failure = nullptr;
    int fd = disk_open_regular(path, size, failure);
    if (fd < 0) {
        reason = failure;
        return false;
    }
    bool ok = false;
    rom_archive_kind kind = rom_archive_kind_of(path);
    if (kind != ROM_ARCHIVE_NONE) {
        ok = rom_load_archive(fd, size, kind, reason);
    } else if (size == 0) {
        reason = "empty file";
    } else if (size > ROM_MAX_IMAGE_SIZE) {
        reason = "image larger than 8 MiB, the largest cartridge made";
    } else if (const char* short_image = rom_short_reason(size)) {
        reason = short_image;
    } else if (!rom_allocate(static_cast<size_t>(size))) {
        reason = std::strerror(ENOMEM);
    } else {
        const char* unread = disk_read_whole(fd, rom_image, rom_size);
        ok = !unread;
        if (unread) {
            reason = unread;
            rom_unload();
        }
    }
    // No output of the run may take the place of the image it runs.
    if (ok) disk_protect(fd);
    close(fd);
    return ok;
}

// The refusal message for an image that cannot be used.
static bool rom_load_checked(const char* path) {
    std::string reason;
    if (rom_load_file(path, reason)) return true;
    std::fprintf(stderr, "%s: cannot read '%s': %s\n", program_name, path, reason.c_str());
    return false;
}

void rom_load_or_exit(const char* path) {
    if (!rom_load_checked(path)) std::exit(1);
}

void rom_report(FILE* report) {
    std::fprintf(report, "ROM type: %d, ROM size: %d bytes\n", cart_type(), static_cast<int>(rom_size));
    std::fflush(report);
}

bool rom_load_reported(const char* path, FILE* report) {
    if (!rom_load_checked(path)) return false;
    rom_report(report);
    return true;
}

int rom_load(const char* path) {
    rom_load_or_exit(path);
    rom_report(stdout);
    return 1;
}

unsigned cart_ram_banks() {
    long size = cart_ram_size(cart_type(), rom_image[0x149]);
    if (size < 0) return EXT_RAM_BANKS;
    return static_cast<unsigned>((size + EXT_RAM_BANK_SIZE - 1) / EXT_RAM_BANK_SIZE);
}

long cart_ram_size(uint8_t type, uint8_t ram_size_code) {
    static const long sizes[] = {0, 2048, 8192, 32768, 131072, 65536};
    if (type == 0x05 || type == 0x06) return 512;
    return ram_size_code < sizeof sizes / sizeof sizes[0] ? sizes[ram_size_code] : -1;
}

void rom_run_on_monochrome() { rom_image[0x143] &= 0x7F; }

void rom_unload() {
    disk_protect(-1);
    std::free(rom_image);
    rom_image = nullptr;
    rom_size = 0;
    rom_padded_banks = 0;
    rom_bank_mask = 0;
}
