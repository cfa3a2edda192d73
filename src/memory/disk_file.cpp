// Files beside the cartridge image: the naming rule, the checked reading of
// a whole regular file, the replacement through a temporary file of its own
// that is flushed to the disk before it is renamed over the old one, the
// guard of the image, and the copy of a file that is about to be replaced.
#include "memory/disk_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <strings.h>

const char DISK_LINK_REFUSED[] = "it is a symbolic link, which velkarn does not follow";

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

// O_NOFOLLOW fails with ELOOP exactly when the last part of the path is a
// link.
int disk_open_regular(const char* path, uint64_t& size, const char*& reason, bool follow_links) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        reason = !follow_links && errno == ELOOP ? DISK_LINK_REFUSED : std::strerror(errno);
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

static std::string name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The image's identity, which no replacement may take.
static bool protecting;
static dev_t protected_device;
static ino_t protected_inode;

void disk_protect(int fd) {
    struct stat info;
    protecting = fd >= 0 && fstat(fd, &info) == 0;
    if (!protecting) return;
    protected_device = info.st_dev;
    protected_inode = info.st_ino;
}

static bool is_protected(const struct stat& info) {
    return protecting && info.st_dev == protected_device && info.st_ino == protected_inode;
}

// A temporary file is the file's name, TEMP_INFIX and TEMP_LETTERS letters
// or digits drawn at random for each write.
static const char TEMP_INFIX[] = ".tmp-";
constexpr size_t TEMP_LETTERS = 10;
constexpr size_t TEMP_LETTERS_LEFT_BY_OLDER_RUNS = 16;  // earlier versions put a process number there
static const char TEMP_ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

static bool is_temporary_of(const char* entry, const std::string& name) {
    size_t prefix = name.size() + sizeof TEMP_INFIX - 1;
    if (std::strncmp(entry, name.c_str(), name.size()) != 0 ||
        std::strncmp(entry + name.size(), TEMP_INFIX, sizeof TEMP_INFIX - 1) != 0)
        return false;
    size_t letters = std::strlen(entry + prefix);
    if (letters == 0 || letters > TEMP_LETTERS_LEFT_BY_OLDER_RUNS) return false;
    for (const char* c = entry + prefix; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// What is there under a temporary file's name was left by a write that
// never finished (the process was killed), or was put there by someone
// else: neither is anything to keep.  unlinkat removes a link itself, never
// what it points to.
static void remove_leftovers(const std::string& directory, const std::string& name) {
    DIR* folder = opendir(directory.c_str());
    if (!folder) return;
    int fd = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (!is_temporary_of(entry->d_name, name)) continue;
        struct stat info;
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            unlinkat(fd, entry->d_name, 0);
    }
    closedir(folder);
}

disk_target disk_target_for(const std::string& path) {
    disk_target target = {path, folder_of(path)};
    remove_leftovers(target.directory, name_of(path));
    return target;
}

// Creates a temporary file beside path, under a name no other program can
// have foreseen, exclusively: O_EXCL refuses anything already there, a link
// included, so nothing but a new file of this write is ever written.
static int create_temporary(const std::string& path, char* name, size_t capacity) {
    size_t prefix = path.size() + sizeof TEMP_INFIX - 1;
    if (prefix + TEMP_LETTERS + 1 > capacity) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(name, path.data(), path.size());
    std::memcpy(name + path.size(), TEMP_INFIX, sizeof TEMP_INFIX - 1);
    name[prefix + TEMP_LETTERS] = '\0';
    for (int attempt = 0; attempt < 16; ++attempt) {
        uint8_t random[TEMP_LETTERS];
        if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
            // No entropy yet (early boot): the clock's nanoseconds still make
            // the name hard to guess, and O_EXCL keeps it safe either way.
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t seed = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(attempt);
            for (uint8_t& byte : random) byte = static_cast<uint8_t>(seed >>= 5);
        }
        for (size_t i = 0; i < TEMP_LETTERS; ++i) name[prefix + i] = TEMP_ALPHABET[random[i] % (sizeof TEMP_ALPHABET - 1)];
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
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

// What stands at the path already must be a regular file that is not the
// image; a link there (which the rename would replace, not follow) is
// refused too, so that a link the user made is not silently undone.
static const char* replaceable(const struct stat& old_file) {
    if (S_ISLNK(old_file.st_mode)) return DISK_LINK_REFUSED;
    if (S_ISDIR(old_file.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(old_file.st_mode)) return "not a regular file";
    if (is_protected(old_file)) return "it is the cartridge image itself";
    return nullptr;
}

// The new file takes the old one's permission bits (or those given) before
// anything is written to it, so a save or state the user made private stays
// private.  A file system that keeps no such bits (FAT on a memory card)
// refuses the change, which costs nothing there and does not fail the
// write.
static const char* replace(const disk_target& target, const disk_part* parts, size_t count, int mode) {
    struct stat old_file;
    bool replaces = lstat(target.path.c_str(), &old_file) == 0;
    if (replaces)
        if (const char* refusal = replaceable(old_file)) return refusal;
    char temp_path[PATH_MAX];
    int fd = create_temporary(target.path, temp_path, sizeof temp_path);
    if (fd < 0) return std::strerror(errno);
    if (mode >= 0) (void)fchmod(fd, static_cast<mode_t>(mode));
    else if (replaces) (void)fchmod(fd, old_file.st_mode & 0777);
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) ok = write_all(fd, static_cast<const uint8_t*>(parts[i].data), parts[i].size);
    ok = ok && sync_fd(fd);
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp_path, target.path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp_path);
        return std::strerror(error);
    }
    sync_directory(target.directory.c_str());
    return nullptr;
}

const char* disk_replace(const disk_target& target, const disk_part* parts, size_t count) {
    return replace(target, parts, count, -1);
}

const char* disk_write_file(const char* path, const disk_part* parts, size_t count) {
    return disk_replace(disk_target_for(path), parts, count);
}

const char* disk_keep_copy(const char* from, const disk_target& target, uint8_t* buffer, size_t capacity) {
    uint64_t size = 0;
    const char* reason = nullptr;
    int fd = disk_open_regular(from, size, reason, false);
    if (fd < 0) return errno == ENOENT ? nullptr : reason;
    struct stat info;
    int mode = fstat(fd, &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
    const char* unread = size <= capacity ? disk_read_whole(fd, buffer, static_cast<size_t>(size)) : nullptr;
    close(fd);
    if (size > capacity) return "too large to be copied";
    if (unread) return unread;
    const disk_part whole = {buffer, static_cast<size_t>(size)};
    return replace(target, &whole, 1, mode);
}
