// Test support for the CPU: booting with a program, single steps, the bus
// log (page handlers wrapped in place) and standard-error capture.
#include "cpu/cpu_harness.h"

#include <unistd.h>

#include <cstdio>

#include "cpu/cpu.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

// Prepares a machine for single instructions and records what they do on the bus. Logging swaps a
// page's handlers for wrappers that note the access and pass it on to the saved originals.
// cpu_boot writes its program through the same bus, so bus_log_start comes after it to keep the
// loading out of the log.
void load_bytes(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) bus_write8(address++, byte);
}

void cpu_boot(const std::vector<uint8_t>& program, bool colour) {
    boot_blank(0x00, colour);
    cpu_regs.A = cpu_regs.F = cpu_regs.B = cpu_regs.C = 0;
    cpu_regs.D = cpu_regs.E = cpu_regs.H = cpu_regs.L = 0;
    cpu_regs.PC = PROGRAM_START;
    cpu_regs.SP = TEST_STACK;
    cpu_regs.cycle_counter = 0;
    io_regs[IO_IF] = 0;
    load_bytes(PROGRAM_START, program);
}

void start_line() { cpu_line_end(cpu_regs.cycle_counter); }

uint32_t run_one() {
    start_line();
    cpu_run(1);
    return cpu_regs.cycle_counter;
}

void run_to(uint32_t target) { cpu_run(target); }

// Entry i of both vectors belongs to the same access, so they are filled and cleared together.
static std::vector<bus_access> accesses;
static std::vector<uint32_t> access_cycles;
static bus_read_handler logged_read[16];
static bus_write_handler logged_write[16];

static uint8_t read_and_log(uint16_t address) {
    uint8_t value = logged_read[address >> 12](address);
    accesses.push_back({'r', address, value});
    access_cycles.push_back(cpu_regs.cycle_counter);
    return value;
}

static void write_and_log(uint16_t address, uint8_t value) {
    // Noted before the real handler runs, so the recorded counter is the one that handler starts
    // with.
    accesses.push_back({'w', address, value});
    access_cycles.push_back(cpu_regs.cycle_counter);
    logged_write[address >> 12](address, value);
}

void bus_log_start(const std::vector<int>& pages) {
    accesses.clear();
    access_cycles.clear();
    for (int page : pages) {
        // Wrapping a page twice would save read_and_log as its own original, and the next read
        // would call itself without end.
        if (page_read_table[page] == read_and_log) continue;
        logged_read[page] = page_read_table[page];
        logged_write[page] = page_write_table[page];
        page_read_table[page] = read_and_log;
        page_write_table[page] = write_and_log;
    }
    bus_pages_changed(0x0, 0xF);  // the logged pages are no longer direct
}

const std::vector<bus_access>& bus_log() { return accesses; }
const std::vector<uint32_t>& bus_log_cycles() { return access_cycles; }

void PrintTo(const bus_access& access, std::ostream* out) {
    char text[24];
    std::snprintf(text, sizeof text, "%c %04X %02X", access.kind, access.address, access.value);
    *out << text;
}

std::string capture_stderr(const std::function<void()>& body) {
    // Flushed on both sides of the redirection, so text buffered earlier stays out of the file and
    // the body's own text gets in.
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    int saved = dup(2);
    dup2(fileno(sink), 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    // Descriptor 2 shared the file's offset, which the writes left at the end.
    std::rewind(sink);
    // c is an int so that a 0xFF byte is not taken for EOF.
    for (int c; (c = std::fgetc(sink)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(sink);
    return text;
}
