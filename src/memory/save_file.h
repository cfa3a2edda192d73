// Battery saves: the external RAM (and the MBC3 clock) of cartridge types
// with a battery, kept in a file beside the image ("game.gb" -> "game.sav").
// Loaded once before the first instruction, written about a second after
// the game last changed it and at every clean exit, always by writing a
// temporary file in the same directory and renaming it over the old one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// How long external RAM must stay untouched before the save is written, how
// long a game that never stops writing waits at most, and how soon a failed
// write is tried again.
constexpr uint64_t SAVE_QUIET_MS = 1000;
constexpr uint64_t SAVE_LONGEST_WAIT_MS = 10000;
constexpr uint64_t SAVE_RETRY_MS = 5000;

// The save of the image at image_path: its extension replaced by ".sav", or
// ".sav" appended to a name without one.
std::string save_path_for(const std::string& image_path);

// Bytes of battery-backed RAM for a cartridge type and header byte 0x149:
// 0 when the type has no battery or no RAM, 512 for MBC2, -1 for a RAM size
// code the header table does not have.
long save_ram_size(uint8_t type, uint8_t ram_size_code);
// Whether the save of a cartridge type carries the MBC3 clock.
bool save_type_has_clock(uint8_t type);

// Opens the save of the loaded cartridge, after machine_reset and before
// the first instruction: loads the file into external RAM and the clock if
// there is one.  A file that cannot be used is left alone, reported once on
// standard error, and saving is off for the run.
void save_open(const char* image_path);
// The same with the save in a file of the caller's choosing.
void save_open_at(const char* image_path, const std::string& save_path);
// Once per frame, with save_clock_ms(): takes the game's RAM writes and
// writes the file once they have paused for SAVE_QUIET_MS.
void save_frame_tick(uint64_t now_ms);
// At shutdown: writes the file if anything changed since the last write;
// and before a save state is loaded, so that an in-game save not written
// yet reaches the file.
void save_flush();
// After a save state put back the cartridge RAM and clock of its moment:
// the file is left as it is until the game writes its RAM again, and that
// write first keeps the old file as the save path with ".bak" added.
void save_state_loaded();
// Milliseconds of the monotonic clock.
uint64_t save_clock_ms();

// Whether saving is on for this run (a battery cartridge, a usable file).
bool save_enabled();
// Why saving is off for this run although the cartridge has a battery (the
// file is refused: not a regular file, a link, the wrong size, ...), or
// null.
const char* save_refusal();
// Why the latest write of the file failed, or null when none has or the
// latest succeeded.
const char* save_failure();
void save_clear_state();
