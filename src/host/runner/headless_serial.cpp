// The serial watch.  The serial port keeps the bytes sent (SB at each write
// of SC with bit 7 set) in a ring, which the watch empties after every
// scanline, so the machine itself is unchanged.  Nothing is allocated while the
// cartridge runs: the log and the window in which the --until text is looked
// for are reserved when the watch is installed.
#include "host/runner/headless_serial.h"

#include <cstdio>

#include "cpu/serial.h"
#include "host/runner/headless_options.h"

bool serial_until_found;

static uint32_t bytes_taken;  // of serial_sent_count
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

// Out of line, as the rare case it is, so that the check after every line
// stays a compare.
[[gnu::noinline]] static void take_byte(char byte) {
    if (settings.serial) {
        std::fputc(byte, stdout);
        std::fflush(stdout);
    }
    if (settings.until && !serial_until_found) look_for_until(byte);
    if (!settings.junit) return;
    if (log_text.size() < SERIAL_LOG_LIMIT) log_text.push_back(byte);
    else log_truncated = true;
}

void serial_watch_take() {
    while (bytes_taken != serial_sent_count) take_byte(static_cast<char>(serial_sent[bytes_taken++ % SERIAL_SENT_RING]));
}

void serial_watch_install() {
    if (settings.until) {
        until_length = std::char_traits<char>::length(settings.until);
        recent.reserve(2 * until_length);
    }
    if (settings.junit) log_text.reserve(SERIAL_LOG_LIMIT);
    bytes_taken = serial_sent_count;
}

const std::string& serial_log() { return log_text; }
bool serial_log_truncated() { return log_truncated; }
