// Cartridge images kept in a zip or gzip archive ("game.zip", "game.gb.gz"):
// which paths are archives, and the unpacking of the image from one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "memory/rom.h"

enum rom_archive_kind { ROM_ARCHIVE_NONE, ROM_ARCHIVE_ZIP, ROM_ARCHIVE_GZIP };

// By the name's extension, in any case: ".zip", ".gz", or none of them.
rom_archive_kind rom_archive_kind_of(const std::string& path);
// A member's name fit for a terminal: control characters as \xHH, the rest
// as it is.
std::string rom_archive_printable(const std::string& name);
// Unpacks the cartridge of the archive open at fd (file_size bytes): the
// first member of a zip whose name ends in ".gb" or ".gbc", or the whole of
// a gzip stream, at most ROM_MAX_IMAGE_SIZE.  On failure returns false with the reason ("not a zip
// archive", "it unpacks to more than 8 MiB", ...) and image empty.
bool rom_archive_unpack(int fd, uint64_t file_size, rom_archive_kind kind, std::vector<uint8_t>& image,
                        std::string& reason);
