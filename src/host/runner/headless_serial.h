// What the headless runner sees of the serial port: every byte the cartridge
// sends, copied to standard output with --serial, searched for the --until
// text, and kept for the JUnit report.
#pragma once
#include <string>

// Starts the watch (after the reset): the bytes sent from now on count.
void serial_watch_install();
// Takes the bytes sent since the last call (after every scanline).
void serial_watch_take();
// The --until text has been sent.
extern bool serial_until_found;
// The bytes sent, as far as the log holds them (SERIAL_LOG_LIMIT), and
// whether more were sent.
constexpr size_t SERIAL_LOG_LIMIT = 1 << 20;
const std::string& serial_log();
bool serial_log_truncated();
