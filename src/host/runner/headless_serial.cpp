// The serial watch.  A write to SC with bit 7 set starts a transfer of the
// byte held in SB: that moment is when the byte counts as sent, whatever the
// port does with it afterwards.  The watch wraps page 0xF's write handler,
// so the machine itself is unchanged.  Nothing is allocated while the
// cartridge runs: the log and the window in which the --until text is looked
// for are reserved when the watch is installed.
#include "host/runner/headless_serial.h"

#include <cstdio>

#include "host/runner/headless_options.h"
#include "memory/bus.h"
#include "memory/stores.h"

bool serial_until_found;

static bus_write_handler machine_write;  // page 0xF's own handler
static std::string log_text;
static bool log_truncated;
// The last bytes sent, at most twice the --until text: the text has just
// been sent when this window ends with it.
static std::string recent;
static size_t until_length;

static void look_for_until(char byte) {
    if (recent.size() == 2 * until_length) recent.erase(0, until_length);
    recent.push_back(byte);
    size_t size = recent.size();
    if (size >= until_length && recent.compare(size - until_length, until_length, settings.until) == 0)
        serial_until_found = true;
}

static void serial_watch_write(uint16_t address, uint8_t value) {
    machine_write(address, value);
    if (address != 0xFF02 || !(value & 0x80)) return;
    char byte = static_cast<char>(io_regs[IO_SB]);
    if (settings.serial) {
        std::fputc(byte, stdout);
        std::fflush(stdout);
    }
    if (settings.until && !serial_until_found) look_for_until(byte);
    if (!settings.junit) return;
    if (log_text.size() < SERIAL_LOG_LIMIT) log_text.push_back(byte);
    else log_truncated = true;
}

void serial_watch_install() {
    if (settings.until) {
        until_length = std::char_traits<char>::length(settings.until);
        recent.reserve(2 * until_length);
    }
    if (settings.junit) log_text.reserve(SERIAL_LOG_LIMIT);
    machine_write = page_write_table[0xF];
    page_write_table[0xF] = serial_watch_write;
}

const std::string& serial_log() { return log_text; }
bool serial_log_truncated() { return log_truncated; }
