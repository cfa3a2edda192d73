// Support for the save-state tests: a machine booted on a cartridge file
// with the headless pixel format and a clock that stands still, a run that
// records every presented frame, and the machine's state as bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Power off, load the image file, reset.  False (after a test failure) if
// the image cannot be read.
bool boot_state_cartridge(const std::string& path);
// The state of the running machine.
std::vector<uint8_t> machine_state();

struct state_recording {
    std::vector<uint32_t> frames;     // CRC-32 of frame_buffer at each presentation
    std::vector<uint8_t> end_state;   // the machine after the last line
};
// Runs the scanlines, presenting as the programs do (after a line that
// leaves ly_counter at 143); the buttons follow a fixed pattern of the
// frame's number since boot, first_frame being the number of frames
// presented before these lines.
state_recording record_lines(unsigned lines, size_t first_frame);
