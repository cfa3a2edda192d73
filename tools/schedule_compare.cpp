// The comparison of the two schedules (schedule_compare.h): the line
// digest, the two runs, and the naming of the pieces that differ.
#include "schedule_compare.h"

#include <cstring>

#include "host/machine.h"
#include "host/state/save_state.h"
#include "host/state/state_pieces.h"
#include "memory/plain_schedule.h"
#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/render.h"

namespace {

// A 64-bit digest of bytes, in four lanes of eight bytes that do not wait
// for each other: quick enough to take the whole machine at every line, and
// no two states of a run are expected to meet by chance.
struct digest {
    uint64_t value = 0x9E3779B97F4A7C15u;
    static uint64_t mix(uint64_t h, uint64_t word) {
        h = (h ^ word) * 0x100000001B3u;
        return h ^ (h >> 29);
    }
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        uint64_t lanes[4] = {value, value + 1, value + 2, value + 3};
        for (; size >= 32; size -= 32, bytes += 32)
            for (int k = 0; k < 4; ++k) {
                uint64_t word;
                std::memcpy(&word, bytes + 8 * k, sizeof word);
                lanes[k] = mix(lanes[k], word);
            }
        uint64_t h = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
        for (; size > 0; --size, ++bytes) h = mix(h, *bytes);
        value = h ^ (h >> 32);
    }
};

// The pieces the digest takes apart from their store function: the frame
// buffer, whose store converts every pixel (the digest takes the pixels as
// the machine holds them, the same in both runs).
bool is_frame_buffer(const state_piece& piece) { return std::strcmp(piece.name, "frame_buffer") == 0; }

// Powers the machine off, loads the image and resets, on the schedule given.
bool run_start(const schedule_run& run, uint8_t plain) {
    machine_power_off();
    plain_schedule = plain;
    if (!rom_load_bytes(run.image, run.image_size)) return false;
    run.prepare();
    machine_reset();
    run.start();
    return true;
}

// Where the line just run lies: the frames presented before it and its LY.
std::string line_place(unsigned long frames) {
    return "frame " + std::to_string(frames) + ", line " + std::to_string(ly_counter);
}

uint8_t state_a[STATE_CAPACITY];
uint8_t state_b[STATE_CAPACITY];

// Runs `lines` lines on the schedule given, then takes the state.
bool run_to(const schedule_run& run, uint8_t plain, uint64_t lines, uint8_t* state) {
    if (!run_start(run, plain)) return false;
    for (uint64_t k = 0; k < lines; ++k) run.line();
    state_save_bytes(state);
    return true;
}

// The pieces that differ between the two states, each with its first
// differing byte.
std::string pieces_differing() {
    std::string text;
    size_t offset = STATE_HEADER_SIZE;
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        for (uint32_t k = 0; k < piece.size; ++k) {
            uint8_t a = state_a[offset + k], b = state_b[offset + k];
            if (a == b) continue;
            char detail[96];
            std::snprintf(detail, sizeof detail, " (byte %u: 0x%02X with the shortcuts, 0x%02X plain)", k, a, b);
            text += std::string(text.empty() ? "" : "; ") + piece.name + detail;
            break;
        }
        offset += piece.size;
    }
    return text.empty() ? "no piece of the state (the digest alone)" : text;
}

// The bytes of a piece the line digest takes.  The large stores are taken
// whole at the end of each frame and, on the other lines, only as far as the
// cartridge can reach them: external RAM as far as the header declares it,
// the work RAM banks past the first only in colour mode.  VRAM's digest is
// kept while no write has reached it (vram_write_serial counts them, and
// never counts back, so a digest of one run is never taken for another's).
size_t line_span(const state_piece& piece) {
    if (ly_counter == LCD_LAST_VISIBLE_LINE) return piece.size;
    if (piece.bytes == ext_ram) return size_t{cart_ram_banks()} * EXT_RAM_BANK_SIZE;
    if (piece.bytes == wram_banks && !cart_colour_mode()) return WRAM_BANK_SIZE;
    return piece.size;
}

uint64_t vram_digest() {
    static uint64_t serial_seen = ~uint64_t{0};
    static uint64_t seen;
    if (serial_seen != vram_write_serial) {
        digest d;
        d.add(vram, sizeof vram);
        seen = d.value;
        serial_seen = vram_write_serial;
    }
    return seen;
}

}  // namespace

uint64_t schedule_line_digest() {
    digest d;
    uint8_t stored[64];
    for (size_t i = 0; i < state_piece_count; ++i) {
        const state_piece& piece = state_pieces[i];
        if (piece.bytes == vram) {
            uint64_t value = vram_digest();
            d.add(&value, sizeof value);
        } else if (piece.bytes) {
            d.add(piece.bytes, line_span(piece));
        } else if (is_frame_buffer(piece)) {
            if (ly_counter == LCD_LAST_VISIBLE_LINE) d.add(frame_buffer, sizeof frame_buffer);
            else if (ly_counter < SCREEN_HEIGHT) d.add(frame_buffer + ly_counter * SCREEN_WIDTH, SCREEN_WIDTH * 2);
        } else {
            piece.store(stored);  // the few bytes of the bank windows
            d.add(stored, piece.size);
        }
    }
    return d.value;
}

schedule_outcome schedule_compare(const schedule_run& run, std::vector<uint64_t>& digests) {
    schedule_outcome outcome = {true, 0, 0, {}};
    digests.clear();
    if (!run_start(run, 0)) return outcome;
    bool more = true;
    while (more) {
        more = run.line();
        digests.push_back(schedule_line_digest());
    }
    if (!run_start(run, 1)) {
        plain_schedule = 0;
        return {false, 0, 0, "the image was refused on the plain schedule"};
    }
    for (uint64_t line = 0; line < digests.size(); ++line) {
        unsigned long frames = *run.frames;
        run.line();
        if (schedule_line_digest() != digests[line]) {
            outcome = {false, line + 1, frames, line_place(frames)};
            break;
        }
    }
    if (outcome.alike) {
        outcome.lines = digests.size();
        outcome.frames = *run.frames;
        plain_schedule = 0;
        machine_power_off();
        return outcome;
    }
    run_to(run, 0, outcome.lines, state_a);
    run_to(run, 1, outcome.lines, state_b);
    outcome.difference += ": " + pieces_differing();
    plain_schedule = 0;
    machine_power_off();
    return outcome;
}
