// Save states: the whole machine in one file, by default beside the
// cartridge image ("game.gb" -> "game.state"), written atomically and put
// back only after every check has passed.
//
// The file, all numbers little-endian:
//   offset 0   8 bytes  magic "VELKSTAT"
//          8   4        format version, STATE_FORMAT_VERSION
//         12   4        layout: CRC-32 of the names and sizes of the pieces
//                       held (host/state_pieces.cpp), in order
//         16   4        size of the cartridge image in bytes
//         20   4        CRC-32 of the cartridge image
//         24   ...      the pieces, one after the other
//     end - 4  4        CRC-32 of every byte before it
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/state/state_pieces.h"

constexpr uint32_t STATE_FORMAT_VERSION = 6;
constexpr size_t STATE_VERSION_OFFSET = 8;
constexpr size_t STATE_HEADER_SIZE = 24;
constexpr size_t STATE_CHECKSUM_SIZE = 4;
// A buffer this large holds a state of any cartridge.
constexpr size_t STATE_CAPACITY = STATE_HEADER_SIZE + STATE_PIECES_CAPACITY + STATE_CHECKSUM_SIZE;

// The state of the image at image_path: its extension replaced by ".state".
std::string state_path_for(const std::string& image_path);

bool state_save_file(const char* path);   // whole machine to path, atomically; prints its own message on failure
// The same, keeping the state it replaces as path with ".bak" added; if
// that copy cannot be made, nothing is written.
bool state_save_file_keeping_old(const char* path);
bool state_load_file(const char* path);   // true if loaded; on refusal prints "<program_name>: cannot load state '<path>': <reason>" and leaves the machine untouched

// The same in memory (tests, the fuzzer).  A state of the loaded cartridge
// takes state_size() bytes; state_save_bytes writes it into out.
size_t state_size();
void state_save_bytes(uint8_t* out);
// Puts the machine back from a state: null once loaded, or the reason it
// was refused, with the machine untouched.
const char* state_load_bytes(const uint8_t* data, size_t size);
// The pieces alone (state_pieces_size bytes, no header or checksum): the
// machine's into out, and the machine put back from them, as a checked
// state is loaded (the rewind ring keeps its snapshots this way).
void state_store_pieces(uint8_t* out);
void state_put_back_pieces(const uint8_t* pieces);
// Writes the checksum of the state_size() bytes at state (after an edit).
void state_seal(uint8_t* state);
// The reason a state would be refused, or null; the machine is not touched.
const char* state_check_bytes(const uint8_t* data, size_t size);
// The CRC-32 of the pieces of a state of the loaded cartridge (the machine
// alone, without the header and checksum around it).
uint32_t state_pieces_crc(const uint8_t* state);

// The signature of the table of pieces and the CRC-32 of the loaded image,
// as a state's header holds them.
uint32_t state_layout_signature();
uint32_t state_image_crc();
// States put back so far (a recording made in the program starts over from
// each).
extern uint32_t state_loads;
