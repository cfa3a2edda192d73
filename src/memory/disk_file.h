// Files velkarn reads and writes beside the cartridge image and where the
// user names them (battery saves, save states, recordings, reports): the
// rule that names them after the image, the checked reading of a whole
// regular file, and the replacement of a file through a temporary one in
// the same folder, so that the disk holds either the old file or the new
// one whole at every moment.  Files beside a cartridge may come from
// anyone: a replacement never follows a link, never writes through a name
// another program could have prepared, and never replaces the image being
// run.
#pragma once
#include <sys/types.h>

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
// With follow_links false a symbolic link at path is refused (with the
// reason DISK_LINK_REFUSED): for the files velkarn names itself.
int disk_open_regular(const char* path, uint64_t& size, const char*& reason, bool follow_links = true);
extern const char DISK_LINK_REFUSED[];
// Reads exactly size bytes; null when it did, else why not (the error, or
// "short read").
const char* disk_read_whole(int fd, uint8_t* buffer, size_t size);

// The file open at fd (the cartridge image) is one that no replacement may
// take the place of, under any of its names; -1 lifts the guard.
void disk_protect(int fd);

// The names a replacement of a file uses, worked out once so that writing
// allocates nothing: the file and its folder.
struct disk_target {
    std::string path;
    std::string directory;
};
// Also removes what an earlier run killed in the middle of a write left
// behind: the temporary files of path (path + ".tmp-" and letters or
// digits), whatever they are, but never a folder.
disk_target disk_target_for(const std::string& path);

struct disk_part {
    const void* data;
    size_t size;
};
// Writes the parts, one after the other, to a temporary file of a new,
// unpredictable name that is created for this write alone, flushes it to
// the disk, renames it over the file and syncs the folder.  The new file
// keeps the old one's permission bits.  Refused when the file is a
// symbolic link or anything else than a regular file, or is the protected
// image.  On failure returns the reason and leaves the old file as it was.
const char* disk_replace(const disk_target& target, const disk_part* parts, size_t count);
// The same in one call, for a file written once.
const char* disk_write_file(const char* path, const disk_part* parts, size_t count);

// Keeps a copy of the regular file at from in the target (written as
// disk_replace writes, with from's permission bits), through buffer, which
// must hold the whole file.  A link at from is not followed.  Null when the
// copy is made or there is no file at from; otherwise the reason.
const char* disk_keep_copy(const char* from, const disk_target& target, uint8_t* buffer, size_t capacity);
