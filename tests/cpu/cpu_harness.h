// Test support for the CPU: a machine booted on a blank cartridge with a
// program in work RAM, instructions run one at a time, a log of the bus
// accesses made on chosen pages, and standard error captured.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

constexpr uint16_t PROGRAM_START = 0xC000;
constexpr uint16_t TEST_STACK = 0xDFF0;

// boot_blank, then PC at PROGRAM_START, SP at TEST_STACK, the other
// registers and F zero, and no interrupt requested (the VBlank request the
// start-up state leaves in IF answered); the program is written through the
// bus.
void cpu_boot(const std::vector<uint8_t>& program = {}, bool colour = false);
void load_bytes(uint16_t address, const std::vector<uint8_t>& bytes);
// The counter back to 0, as at the start of a line, with the times the
// devices keep against it (cpu_line_end).
void start_line();
// A slice with target 1 from a counter of 0 (start_line): an interrupt due
// at its start is dispatched, else exactly one instruction runs; returns the
// cycles it took.
uint32_t run_one();
// cpu_run to target from where the counter stands.
void run_to(uint32_t target);

struct bus_access {
    char kind;  // 'r' or 'w'
    uint16_t address;
    uint8_t value;
    bool operator==(const bus_access&) const = default;
};
void PrintTo(const bus_access& access, std::ostream* out);
// Starts logging every access to the given pages (address bits 15..12).
void bus_log_start(const std::vector<int>& pages);
// The accesses since bus_log_start, fetches included, and the cycle counter
// as each handler saw it.
const std::vector<bus_access>& bus_log();
const std::vector<uint32_t>& bus_log_cycles();

// Runs body with file descriptor 2 sent to a temporary file; returns what
// was written to standard error meanwhile.
std::string capture_stderr(const std::function<void()>& body);
