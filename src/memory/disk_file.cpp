// Files beside the cartridge image: the naming rule, the checked reading of
// a whole regular file, the replacement through a temporary file that is
// flushed to the disk before it is renamed over the old one, and the copy
// of a file that is about to be replaced.
#include "memory/disk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// A gzip file keeps the name of the file it packs with ".gz" after it:
// "game.gb.gz" is named after "game.gb", so its save is "game.sav", the
// same as the unpacked cartridge's.
std::string path_with_extension(const std::string& image_path, const char* extension) {
    size_t name = image_path.rfind('/');
    name = name == std::string::npos ? 0 : name + 1;
    std::string path = image_path;
    size_t gz = path.size() >= 3 ? path.size() - 3 : 0;
    if (gz > name && strcasecmp(path.c_str() + gz, ".gz") == 0) path.resize(gz);
    size_t dot = path.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot == std::string::npos || dot <= name) return path + extension;
    return path.substr(0, dot) + extension;
}

int disk_open_regular(const char* path, uint64_t& size, const char*& reason) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0) error = errno;
    else if (S_ISDIR(info.st_mode)) error = EISDIR;
    if (error || !S_ISREG(info.st_mode)) {
        reason = error ? std::strerror(error) : "not a regular file";
        close(fd);
        errno = error;
        return -1;
    }
    size = static_cast<uint64_t>(info.st_size);
    return fd;
}

const char* disk_read_whole(int fd, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::strerror(errno);
        if (got == 0) return "short read";
        done += static_cast<size_t>(got);
    }
    return nullptr;
}

static std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A file reached through a link is written where the link points, so that
// the rename replaces the file and not the link; a link to a file not made
// yet is followed one step.
static std::string link_target(const std::string& given) {
    if (char* real = realpath(given.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    char target[4096];
    ssize_t length = readlink(given.c_str(), target, sizeof target - 1);
    if (length <= 0) return given;
    target[length] = '\0';
    return target[0] == '/' ? target : folder_of(given) + "/" + target;
}

disk_target disk_target_for(const std::string& given) {
    std::string path = link_target(given);
    return {path, path + ".tmp-" + std::to_string(getpid()), folder_of(path)};
}

// A write that takes nothing (as some file systems answer when full) will
// take nothing the next time either: it fails the write, which is tried
// again later, rather than spinning here.
static bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done == 0) errno = EIO;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

static bool sync_fd(int fd) {
    int result;
    do result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// The rename is made lasting by syncing the folder; a folder that cannot be
// synced does not make the write fail, the data are already safe.
static void sync_directory(const char* directory) {
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sync_fd(fd);
    close(fd);
}

// The new file takes the old one's permission bits before anything is
// written to it, so a save or state the user made private stays private.
// A file system that keeps no such bits (FAT on a memory card) refuses the
// change, which costs nothing there and does not fail the write.
const char* disk_replace(const disk_target& target, const disk_part* parts, size_t count) {
    struct stat old_file;
    bool replaces = stat(target.path.c_str(), &old_file) == 0;
    int fd = open(target.temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    if (replaces) (void)fchmod(fd, old_file.st_mode & 0777);
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) ok = write_all(fd, static_cast<const uint8_t*>(parts[i].data), parts[i].size);
    ok = ok && sync_fd(fd);
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(target.temp_path.c_str(), target.path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(target.temp_path.c_str());
        return std::strerror(error);
    }
    sync_directory(target.directory.c_str());
    return nullptr;
}

const char* disk_keep_copy(const char* from, const disk_target& target, uint8_t* buffer, size_t capacity) {
    uint64_t size = 0;
    const char* reason = nullptr;
    int fd = disk_open_regular(from, size, reason);
    if (fd < 0) return errno == ENOENT ? nullptr : reason;
    const char* unread = size <= capacity ? disk_read_whole(fd, buffer, static_cast<size_t>(size)) : nullptr;
    close(fd);
    if (size > capacity) return "too large to be copied";
    if (unread) return unread;
    const disk_part whole = {buffer, static_cast<size_t>(size)};
    return disk_replace(target, &whole, 1);
}
