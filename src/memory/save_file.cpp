// Battery saves.  The file holds the first bytes of ext_ram, as many as the
// header's RAM size names (MBC2: its 512 four-bit entries, one a byte), and
// for the clock types the 48-byte clock trailer after them: the layout in
// common use, so save files move between emulators.
//
// A write never damages the old file: the data go to a temporary file in the
// same directory, which is flushed to the disk and then renamed over the old
// one, so at every moment the save on disk is either the old or the new one
// whole.  A write that fails is reported once and tried again later; the
// data stay in memory.  A file that cannot be loaded is never written over.
#include "memory/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/stores.h"

static bool active;           // saving is on for this run
static std::string path;      // the save file
static std::string temp_path; // where a new save is written before the rename
static std::string directory; // the folder holding both
static size_t ram_size;
static bool has_clock;
static uint8_t saved_ram[EXT_RAM_BANKS * EXT_RAM_BANK_SIZE];  // RAM as the file on disk holds it
static bool pending;          // the game wrote since the last successful write
static uint64_t first_change_ms, last_change_ms, retry_at_ms;
static bool failure_reported; // a message went out for the current run of failures

std::string save_path_for(const std::string& image_path) {
    size_t name = image_path.rfind('/');
    name = name == std::string::npos ? 0 : name + 1;
    size_t dot = image_path.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot == std::string::npos || dot <= name) return image_path + ".sav";
    return image_path.substr(0, dot) + ".sav";
}

static bool battery_type(uint8_t type) {
    switch (type) {
    case 0x03: case 0x06: case 0x0F: case 0x10: case 0x13: case 0x1B: case 0x1E: return true;
    default: return false;
    }
}

static bool clock_type(uint8_t type) { return type == 0x0F || type == 0x10; }

long save_ram_size(uint8_t type, uint8_t ram_size_code) {
    return battery_type(type) ? cart_ram_size(type, ram_size_code) : 0;
}

static void report_not_loaded(const char* reason) {
    std::fprintf(stderr, "velkarn: cannot load save '%s': %s; saving is off for this run\n", path.c_str(),
                 reason);
}

static bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads the whole file at fd into buffer; false on an error or a short read.
static bool read_whole(int fd, uint8_t* buffer, size_t size) {
    size_t done = 0;
    errno = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// Loads the save into ext_ram and the clock.  True when there is none yet
// (a fresh game) or it loaded; false, after the message, when it is unusable.
static bool load() {
    static uint8_t buffer[sizeof saved_ram + RTC_TRAILER_SIZE];
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        report_not_loaded(std::strerror(errno));
        return false;
    }
    struct stat info;
    char reason[160] = "";
    size_t size = 0;
    if (fstat(fd, &info) != 0) {
        std::snprintf(reason, sizeof reason, "%s", std::strerror(errno));
    } else if (S_ISDIR(info.st_mode)) {
        std::snprintf(reason, sizeof reason, "%s", std::strerror(EISDIR));
    } else if (!S_ISREG(info.st_mode)) {
        std::snprintf(reason, sizeof reason, "not a regular file");
    } else {
        size = static_cast<size_t>(info.st_size);
        bool with_trailer = size == ram_size + RTC_TRAILER_SIZE || size == ram_size + RTC_TRAILER_SIZE_SHORT;
        bool fits = size == ram_size || (has_clock && with_trailer);
        if (!fits && has_clock)
            std::snprintf(reason, sizeof reason, "it holds %lld bytes, not %zu (or %zu or %zu with the clock)",
                          static_cast<long long>(info.st_size), ram_size,
                          ram_size + RTC_TRAILER_SIZE_SHORT, ram_size + RTC_TRAILER_SIZE);
        else if (!fits)
            std::snprintf(reason, sizeof reason, "it holds %lld bytes, not %zu",
                          static_cast<long long>(info.st_size), ram_size);
        else if (!read_whole(fd, buffer, size))
            std::snprintf(reason, sizeof reason, "%s", errno ? std::strerror(errno) : "short read");
    }
    close(fd);
    if (reason[0]) {
        report_not_loaded(reason);
        return false;
    }
    std::memcpy(ext_ram, buffer, ram_size);
    if (size > ram_size) rtc_trailer_load(buffer + ram_size, size - ram_size);
    return true;
}

void save_open(const char* image_path) { save_open_at(image_path, save_path_for(image_path)); }

void save_open_at(const char* image_path, const std::string& save_path) {
    save_clear_state();
    uint8_t type = cart_type();
    long size = save_ram_size(type, rom_image[0x149]);
    has_clock = clock_type(type);
    if (!battery_type(type) || (size == 0 && !has_clock)) return;
    path = save_path;
    // A save reached through a link is written where the link points.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    if (size < 0) {
        char reason[96];
        std::snprintf(reason, sizeof reason,
                      "the cartridge header names no known RAM size (byte 0x149 is 0x%02X)", rom_image[0x149]);
        report_not_loaded(reason);
        return;
    }
    ram_size = static_cast<size_t>(size);
    if (same_file(path.c_str(), image_path)) {
        report_not_loaded("it is the cartridge image itself");
        return;
    }
    if (!load()) return;
    std::memcpy(saved_ram, ext_ram, ram_size);
    temp_path = path + ".tmp-" + std::to_string(getpid());
    size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    ext_ram_written = 0;
    rtc_written = 0;
    active = true;
}

static bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return false;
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

// The rename is made lasting by syncing the directory; a directory that
// cannot be synced does not make the save fail, the data are already safe.
static void sync_directory() {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sync_fd(fd);
    close(fd);
}

// Writes the save; on failure returns the system's reason and leaves the
// old file as it was.
static const char* write_file() {
    uint8_t trailer[RTC_TRAILER_SIZE];
    if (has_clock) rtc_trailer_store(trailer);
    int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    bool ok = write_all(fd, ext_ram, ram_size) && (!has_clock || write_all(fd, trailer, sizeof trailer)) &&
              sync_fd(fd);
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp_path.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp_path.c_str());
        return std::strerror(error);
    }
    sync_directory();
    return nullptr;
}

// A change counts once the bytes differ from the file's or the game has set
// its clock: a game that rewrites the same values causes no write.
static bool changed_since_written() {
    return rtc_written || std::memcmp(ext_ram, saved_ram, ram_size) != 0;
}

// Writes if there is anything new; true when the file on disk is up to date.
static bool write_if_changed(const char** reason) {
    if (!changed_since_written()) {
        pending = false;
        return true;
    }
    rtc_written = 0;
    *reason = write_file();
    if (*reason) {
        rtc_written = 1;
        return false;
    }
    std::memcpy(saved_ram, ext_ram, ram_size);
    pending = false;
    failure_reported = false;
    return true;
}

static void report_not_written(const char* reason, const char* consequence) {
    std::fprintf(stderr, "velkarn: cannot write save '%s': %s; %s\n", path.c_str(), reason, consequence);
}

static void take_ram_writes(uint64_t now_ms) {
    if (!ext_ram_written) return;
    ext_ram_written = 0;
    if (!pending) first_change_ms = now_ms;
    pending = true;
    last_change_ms = now_ms;
}

void save_frame_tick(uint64_t now_ms) {
    if (!active) return;
    take_ram_writes(now_ms);
    if (!pending || now_ms < retry_at_ms) return;
    if (now_ms - last_change_ms < SAVE_QUIET_MS && now_ms - first_change_ms < SAVE_LONGEST_WAIT_MS) return;
    const char* reason = nullptr;
    if (write_if_changed(&reason)) return;
    retry_at_ms = now_ms + SAVE_RETRY_MS;
    if (!failure_reported)
        report_not_written(reason, "the game's data are kept and saving will be tried again");
    failure_reported = true;
}

void save_flush() {
    if (!active) return;
    take_ram_writes(0);
    if (!pending) return;
    const char* reason = nullptr;
    if (!write_if_changed(&reason)) report_not_written(reason, "the changes since the last save are lost");
}

uint64_t save_clock_ms() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

bool save_enabled() { return active; }

void save_clear_state() {
    active = false;
    path.clear();
    temp_path.clear();
    directory.clear();
    ram_size = 0;
    has_clock = false;
    std::memset(saved_ram, 0, sizeof saved_ram);
    pending = false;
    first_change_ms = last_change_ms = retry_at_ms = 0;
    failure_reported = false;
}
