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
// The save is only ever a regular file that velkarn itself replaces: a link
// at its name is neither read nor written (it could point anywhere, and the
// cartridge chooses the bytes).  Both troubles stay known (save_refusal,
// save_failure) for the programs to show and count.
//
// A save state brings back the RAM of another moment, which is not the
// game's own writing: the file stays as it is, with the in-game saves made
// since that moment, until the game writes its RAM after the load.  That
// first write keeps the file it replaces as GAME.sav.bak, one generation.
#include "memory/save_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "memory/disk_file.h"
#include "memory/program_name.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/stores.h"

static bool active;           // saving is on for this run
static disk_target target;    // the save file, its temporary file and their folder
static disk_target backup;    // GAME.sav.bak beside it
static const std::string& path = target.path;
static size_t ram_size;
static bool has_clock;
static uint8_t saved_ram[EXT_RAM_BANKS * EXT_RAM_BANK_SIZE];  // RAM as the file on disk holds it
static bool pending;          // the game wrote since the last successful write
static uint64_t first_change_ms, last_change_ms, retry_at_ms;
static bool failure_reported; // a message went out for the current run of failures
static bool keep_backup;      // a state was loaded: the next write keeps the old file
static uint8_t file_bytes[sizeof saved_ram + RTC_TRAILER_SIZE];  // a whole save file, as read
static char refusal[256];     // why saving is off for this run, or ""
static const char* write_failure;  // why the last write failed, or null after a success

std::string save_path_for(const std::string& image_path) { return path_with_extension(image_path, ".sav"); }

static bool battery_type(uint8_t type) {
    switch (type) {
    case 0x03: case 0x06: case 0x0F: case 0x10: case 0x13: case 0x1B: case 0x1E: return true;
    default: return false;
    }
}

bool save_type_has_clock(uint8_t type) { return type == 0x0F || type == 0x10; }

long save_ram_size(uint8_t type, uint8_t ram_size_code) {
    return battery_type(type) ? cart_ram_size(type, ram_size_code) : 0;
}

static void report_not_loaded(const char* reason) {
    std::snprintf(refusal, sizeof refusal, "%s", reason);
    std::fprintf(stderr, "%s: cannot load save '%s': %s; saving is off for this run\n", program_name, path.c_str(),
                 reason);
}

static bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Loads the save into ext_ram and the clock.  True when there is none yet
// (a fresh game) or it loaded; false, after the message, when it is unusable.
static bool load() {
    uint8_t* buffer = file_bytes;
    uint64_t size = 0;
    const char* failure = nullptr;
    int fd = disk_open_regular(path.c_str(), size, failure, false);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        report_not_loaded(failure);
        return false;
    }
    char reason[160] = "";
    bool with_trailer = size == ram_size + RTC_TRAILER_SIZE || size == ram_size + RTC_TRAILER_SIZE_SHORT;
    bool fits = size == ram_size || (has_clock && with_trailer);
    if (!fits && has_clock)
        std::snprintf(reason, sizeof reason, "it holds %llu bytes, not %zu (or %zu or %zu with the clock)",
                      static_cast<unsigned long long>(size), ram_size, ram_size + RTC_TRAILER_SIZE_SHORT,
                      ram_size + RTC_TRAILER_SIZE);
    else if (!fits)
        std::snprintf(reason, sizeof reason, "it holds %llu bytes, not %zu", static_cast<unsigned long long>(size),
                      ram_size);
    else if (const char* unread = disk_read_whole(fd, buffer, static_cast<size_t>(size)))
        std::snprintf(reason, sizeof reason, "%s", unread);
    close(fd);
    if (reason[0]) {
        report_not_loaded(reason);
        return false;
    }
    std::memcpy(ext_ram, buffer, ram_size);
    if (size > ram_size && !rtc_trailer_load(buffer + ram_size, static_cast<size_t>(size - ram_size)))
        std::fprintf(stderr, "%s: save '%s': the clock's time stamp lies more than 100 years from now; "
                             "the clock counts on from now\n", program_name, path.c_str());
    return true;
}

void save_open(const char* image_path) { save_open_at(image_path, save_path_for(image_path)); }

void save_open_at(const char* image_path, const std::string& save_path) {
    save_clear_state();
    uint8_t type = cart_type();
    long size = save_ram_size(type, rom_image[0x149]);
    has_clock = save_type_has_clock(type);
    if (!battery_type(type) || (size == 0 && !has_clock)) return;
    target = disk_target_for(save_path);
    backup = disk_target_for(target.path + ".bak");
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
    ext_ram_written = 0;
    rtc_written = 0;
    active = true;
}

// Writes the save; on failure returns the system's reason and leaves the
// old file as it was.  The first write after a state load keeps the old
// file as the backup first, and fails if it cannot.
static const char* write_file() {
    if (keep_backup) {
        if (const char* reason = disk_keep_copy(path.c_str(), backup, file_bytes, sizeof file_bytes)) return reason;
        keep_backup = false;
    }
    uint8_t trailer[RTC_TRAILER_SIZE];
    if (has_clock) rtc_trailer_store(trailer);
    const disk_part parts[] = {{ext_ram, ram_size}, {trailer, sizeof trailer}};
    return disk_replace(target, parts, has_clock ? 2 : 1);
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
        write_failure = nullptr;
        return true;
    }
    rtc_written = 0;
    *reason = write_failure = write_file();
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
    std::fprintf(stderr, "%s: cannot write save '%s': %s; %s\n", program_name, path.c_str(), reason, consequence);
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

void save_state_loaded() {
    if (!active) return;
    ext_ram_written = 0;
    rtc_written = 0;
    pending = false;
    keep_backup = true;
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
const char* save_refusal() { return refusal[0] ? refusal : nullptr; }
const char* save_failure() { return write_failure; }

void save_clear_state() {
    active = false;
    target = {};
    backup = {};
    ram_size = 0;
    has_clock = false;
    std::memset(saved_ram, 0, sizeof saved_ram);
    pending = false;
    first_change_ms = last_change_ms = retry_at_ms = 0;
    failure_reported = false;
    keep_backup = false;
    refusal[0] = '\0';
    write_failure = nullptr;
}
