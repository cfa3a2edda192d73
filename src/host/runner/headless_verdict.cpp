// The checks at the end of a headless run: the serial text waited for, and
// the breakpoint with the registers it found.  Every finding goes to
// standard error, where it does not mix with the serial bytes.
#include "host/runner/headless_verdict.h"

#include <cstdio>

#include "host/runner/headless_breakpoint.h"
#include "host/runner/headless_options.h"
#include "host/runner/headless_serial.h"

// Gathers the failures of a run into one string: a check that finds something wrong goes through
// verdict_fail, which prints the reason at once and appends it, while verdict_note only prints.
// The checks read the global settings and what the serial watch and the breakpoint left behind, so
// they belong after the run has stopped. Several checks can fail in one run, and the string then
// holds each reason.
std::string verdict_failures;

void verdict_note(const std::string& text) { std::fprintf(stderr, "velkarn-headless: %s\n", text.c_str()); }

void verdict_fail(const std::string& reason) {
    verdict_note(reason);
    verdict_failures += (verdict_failures.empty() ? "" : "; ") + reason;
}

void verdict_check_written(const char* path, const char* failure_reason) {
    if (failure_reason) verdict_fail("cannot write '" + std::string(path) + "': " + failure_reason);
}

std::string frames_text(unsigned long frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

void verdict_check_until(unsigned long frames_run) {
    if (settings.until && !serial_until_found)
        verdict_fail("timed out after " + frames_text(frames_run) + " without \"" + settings.until +
                     "\" in the serial output");
}

void verdict_check_breakpoint(unsigned long frames_at_stop, unsigned long frames_run) {
    if (!settings.until_breakpoint) return;
    if (!breakpoint_hit) {
        verdict_fail("timed out after " + frames_text(frames_run) + " without LD B,B");
        return;
    }
    const cpu_registers& r = breakpoint_registers;
    // snprintf cuts a longer text off at the buffer's end instead of running past it.
    char text[160];
    std::snprintf(text, sizeof text, "LD B,B at PC=%04X after %s: B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X", r.PC,
                  frames_text(frames_at_stop).c_str(), r.B, r.C, r.D, r.E, r.H, r.L);
    // Without expected registers, reaching the breakpoint is enough: the values are printed and
    // the run still passes.
    if (!settings.expect_registers) {
        verdict_note(text);
        return;
    }
    breakpoint_verdict verdict = breakpoint_registers_verdict();
    std::string line = std::string(text) + ", " + breakpoint_verdict_text(verdict);
    if (verdict == REGISTERS_PASSED) verdict_note(line);
    else verdict_fail(line);
}
