// Save states: the file's header and checksum around the pieces of
// host/state_pieces.cpp, the checks a state passes before anything of the
// machine is touched, and the atomic write and checked read of the file.
// Saving and loading happen on request, between scanlines, in one static
// buffer: nothing is allocated for the state itself.
#include "host/state/save_state.h"

#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "host/state/crc32.h"
#include "host/state/state_pieces.h"
#include "memory/disk_file.h"
#include "memory/program_name.h"
#include "memory/rom.h"
#include "memory/save_file.h"

// The pieces are held in the host's byte order, which the format fixes as
// little-endian (as are the x86-64 and ARM Linux systems velkarn runs on).
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr char STATE_MAGIC[8] = {'V', 'E', 'L', 'K', 'S', 'T', 'A', 'T'};
constexpr size_t LAYOUT_OFFSET = 12;
constexpr size_t IMAGE_SIZE_OFFSET = 16;
constexpr size_t IMAGE_CRC_OFFSET = 20;

uint8_t file_buffer[STATE_CAPACITY];

// Any change of the table, a piece added, removed, renamed, resized or
// moved, changes this.
uint32_t layout_signature() {
    uint32_t crc = 0;
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        uint8_t size[4];
        state_put_le32(size, piece.size);
        crc = crc32_update(crc, piece.name, std::strlen(piece.name) + 1);
        crc = crc32_update(crc, size, sizeof size);
    }
    return crc;
}

uint32_t image_crc() { return crc32_of(rom_image, rom_size); }

// The header fields that name this program's format and the loaded cartridge.
void header_store(uint8_t* out) {
    std::memcpy(out, STATE_MAGIC, sizeof STATE_MAGIC);
    state_put_le32(out + STATE_VERSION_OFFSET, STATE_FORMAT_VERSION);
    state_put_le32(out + LAYOUT_OFFSET, layout_signature());
    state_put_le32(out + IMAGE_SIZE_OFFSET, static_cast<uint32_t>(rom_size));
    state_put_le32(out + IMAGE_CRC_OFFSET, image_crc());
}

// Checks in the order that gives the most telling reason: what the file
// is, whether this program reads it, whether it is whole, then whose it is.
// size is the whole file's, of which the first `available` bytes are at data.
const char* state_check(const uint8_t* data, size_t available, uint64_t size) {
    static char reason[128];
    if (size == 0) return "empty file";
    if (available < STATE_HEADER_SIZE || std::memcmp(data, STATE_MAGIC, sizeof STATE_MAGIC) != 0)
        return "not a velkarn save state";
    uint32_t version = state_get_le32(data + STATE_VERSION_OFFSET);
    if (version != STATE_FORMAT_VERSION) {
        std::snprintf(reason, sizeof reason, "format version %u, this velkarn reads version %u", version,
                      STATE_FORMAT_VERSION);
        return reason;
    }
    if (state_get_le32(data + LAYOUT_OFFSET) != layout_signature())
        return "it was made by a velkarn that keeps other machine state";
    if (size != state_size()) {
        std::snprintf(reason, sizeof reason, "it holds %llu bytes, not %zu", static_cast<unsigned long long>(size),
                      state_size());
        return reason;
    }
    size_t checked = state_size() - STATE_CHECKSUM_SIZE;
    if (state_get_le32(data + checked) != crc32_of(data, checked)) return "its checksum does not match: the file is damaged";
    if (state_get_le32(data + IMAGE_SIZE_OFFSET) != rom_size || state_get_le32(data + IMAGE_CRC_OFFSET) != image_crc())
        return "it belongs to another cartridge";
    return nullptr;
}

void state_apply(const uint8_t* data) { state_put_back_pieces(data + STATE_HEADER_SIZE); }

bool refuse(const char* path, const char* reason) {
    std::fprintf(stderr, "%s: cannot load state '%s': %s\n", program_name, path, reason);
    return false;
}

}  // namespace

uint32_t state_loads;

uint32_t state_layout_signature() { return layout_signature(); }
uint32_t state_image_crc() { return image_crc(); }

const char* state_check_bytes(const uint8_t* data, size_t size) { return state_check(data, size, size); }

uint32_t state_pieces_crc(const uint8_t* state) { return crc32_of(state + STATE_HEADER_SIZE, state_pieces_size); }

std::string state_path_for(const std::string& image_path) { return path_with_extension(image_path, ".state"); }

size_t state_size() { return STATE_HEADER_SIZE + state_pieces_size + STATE_CHECKSUM_SIZE; }

void state_save_bytes(uint8_t* out) {
    header_store(out);
    state_store_pieces(out + STATE_HEADER_SIZE);
    state_seal(out);
}

void state_store_pieces(uint8_t* out) {
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        if (piece.bytes) std::memcpy(out, piece.bytes, piece.size);
        else piece.store(out);
        out += piece.size;
    }
}

// An in-game save still waiting to be written goes to the file before the
// RAM is replaced; the RAM the state brings back is not written until the
// game writes again (save_file.cpp).
void state_put_back_pieces(const uint8_t* in) {
    save_flush();
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        if (piece.bytes) std::memcpy(piece.bytes, in, piece.size);
        else piece.load(in);
        in += piece.size;
    }
    state_pieces_loaded();
    save_state_loaded();
    ++state_loads;
}

void state_seal(uint8_t* state) {
    size_t checked = state_size() - STATE_CHECKSUM_SIZE;
    state_put_le32(state + checked, crc32_of(state, checked));
}

const char* state_load_bytes(const uint8_t* data, size_t size) {
    const char* reason = state_check(data, size, size);
    if (!reason) state_apply(data);
    return reason;
}

bool state_save_file(const char* path) {
    const char* reason = "no cartridge is loaded";
    if (rom_image) {
        state_save_bytes(file_buffer);
        const disk_part whole = {file_buffer, state_size()};
        reason = disk_replace(disk_target_for(path), &whole, 1);
    }
    if (reason) std::fprintf(stderr, "%s: cannot write state '%s': %s\n", program_name, path, reason);
    return !reason;
}

bool state_save_file_keeping_old(const char* path) {
    std::string kept = std::string(path) + ".bak";
    const char* reason = disk_keep_copy(path, disk_target_for(kept), file_buffer, sizeof file_buffer);
    if (!reason) return state_save_file(path);
    std::fprintf(stderr, "%s: cannot write state '%s': keeping the old state as '%s' failed: %s\n", program_name, path,
                 kept.c_str(), reason);
    return false;
}

// Only as much as a state of this program holds is read: the header then
// tells a longer file's kind, and its size from the file system.
bool state_load_file(const char* path) {
    uint64_t size = 0;
    const char* failure = nullptr;
    int fd = disk_open_regular(path, size, failure);
    if (fd < 0) return refuse(path, failure);
    size_t available = size < state_size() ? static_cast<size_t>(size) : state_size();
    const char* unread = disk_read_whole(fd, file_buffer, available);
    close(fd);
    if (unread) return refuse(path, unread);
    const char* reason = state_check(file_buffer, available, size);
    if (reason) return refuse(path, reason);
    state_apply(file_buffer);
    return true;
}
