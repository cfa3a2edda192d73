// The archive fuzzer: libFuzzer's bytes are an archive file, unpacked as a
// zip and as a gzip file the way a cartridge named "game.zip" or
// "game.gb.gz" is.  Whatever the bytes, the reader must refuse them with a
// reason or unpack at most ROM_MAX_IMAGE_SIZE bytes, and never read
// outside its buffers, leak or hang; a refusal that names a member prints
// it with its control characters escaped.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "memory/rom.h"
#include "memory/rom_archive.h"

// The reader takes a descriptor (it reads a zip from its end, never the
// whole of it): the bytes are put in a file in memory, made once.
static int archive_file() {
    static int fd = memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

static bool printable(const std::string& text) {
    for (unsigned char byte : text)
        if (byte < 0x20 || byte == 0x7F) return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = archive_file();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    for (rom_archive_kind kind : {ROM_ARCHIVE_ZIP, ROM_ARCHIVE_GZIP}) {
        std::vector<uint8_t> image;
        std::string reason;
        bool unpacked = rom_archive_unpack(fd, size, kind, image, reason);
        if (unpacked != reason.empty() || image.size() > ROM_MAX_IMAGE_SIZE || (!unpacked && !image.empty()) ||
            !printable(reason))
            std::abort();
    }
    return 0;
}
