// Files kept beside the cartridge image (battery saves, save states): the
// rule that names them after the image, the checked reading of a whole
// regular file, and the replacement of a file through a temporary one in
// the same folder, so that the disk holds either the old file or the new
// one whole at every moment.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The image path with its extension replaced by extension (".sav"), or
// with extension appended to a name that has none.
std::string path_with_extension(const std::string& image_path, const char* extension);

// Opens path for reading, without blocking (a FIFO with no writer cannot
// hang the program), and checks that it is a regular file.  Returns the
// descriptor and puts the file's size in size; on failure returns -1 with
// the reason in reason, and errno is ENOENT exactly when there is no file.
int disk_open_regular(const char* path, uint64_t& size, const char*& reason);
// Reads exactly size bytes; null when it did, else why not (the error, or
// "short read").
const char* disk_read_whole(int fd, uint8_t* buffer, size_t size);

// The names a replacement of a file uses, worked out once so that writing
// allocates nothing: the file (where a link at the given path points), the
// temporary file beside it, their folder.
struct disk_target {
    std::string path;
    std::string temp_path;
    std::string directory;
};
disk_target disk_target_for(const std::string& path);

struct disk_part {
    const void* data;
    size_t size;
};
// Writes the parts, one after the other, to the temporary file, flushes it
// to the disk, renames it over the file and syncs the folder.  On failure
// returns the system's reason and leaves the old file as it was.
const char* disk_replace(const disk_target& target, const disk_part* parts, size_t count);

// Keeps a copy of the regular file at from in the target (written as
// disk_replace writes), through buffer, which must hold the whole file.
// Null when the copy is made or there is no file at from; otherwise the
// reason.
const char* disk_keep_copy(const char* from, const disk_target& target, uint8_t* buffer, size_t capacity);
