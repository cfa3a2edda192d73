// Writing the JUnit report.  The test case carries the frames run as a
// property and in its output, the failure reason as the failure's message,
// and the serial output as the case's standard output.
#include "host/runner/headless_junit.h"

#include <cstdarg>
#include <cstdio>

#include "memory/disk_file.h"

// Builds a one-case XML report from a finished run. junit_write passes the name, failure reason
// and serial text through xml_escape before printing them, so tags come only from its own format
// strings. The escaped text is pure ASCII, which keeps the UTF-8 declaration true whatever bytes
// the cartridge sent.
std::string xml_escape(const std::string& text) {
    std::string out;
    // Unsigned, because a signed char would make bytes from 0x80 up negative and send them down
    // the control-byte path.
    for (unsigned char byte : text) {
        char reference[16];
        switch (byte) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&apos;"; continue;
        case '\t': case '\n': case '\r': out += static_cast<char>(byte); continue;
        default: break;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            continue;
        }
        // U+2400-U+241F picture the controls 0x00-0x1F, U+2421 DEL.
        unsigned character = byte < 0x20 ? 0x2400u + byte : byte == 0x7F ? 0x2421u : byte;
        // 0x1B gives &#x241B;, 0x7F gives &#x2421; and 0xE9 gives &#xE9;: at most eight characters
        // and the terminator, well within the buffer.
        std::snprintf(reference, sizeof reference, "&#x%X;", character);
        out += reference;
    }
    return out;
}

static void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void append(std::string& out, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(length) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(length) + 1, format, again);
        out.resize(at + static_cast<size_t>(length));
    }
    va_end(again);
}

// The report is made whole in memory and written as the saves are, through
// a temporary file renamed over the old report: a full disk leaves the old
// report or none, never an empty or half one that a CI system would read.
const char* junit_write(const char* path, const junit_case& test) {
    std::string report;
    std::string name = xml_escape(test.name);
    int failures = test.passed ? 0 : 1;
    append(report, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    append(report, "<testsuites tests=\"1\" failures=\"%d\" errors=\"0\" time=\"%.3f\">\n", failures,
           test.seconds);
    append(report,
           "  <testsuite name=\"velkarn-headless\" tests=\"1\" failures=\"%d\" errors=\"0\" skipped=\"0\" "
           "time=\"%.3f\">\n",
           failures, test.seconds);
    append(report, "    <testcase name=\"%s\" classname=\"velkarn-headless\" time=\"%.3f\">\n", name.c_str(),
           test.seconds);
    append(report, "      <properties>\n        <property name=\"frames\" value=\"%lu\"/>\n      </properties>\n",
           test.frames);
    if (!test.passed) {
        std::string reason = xml_escape(test.failure);
        append(report, "      <failure message=\"%s\" type=\"failure\">%s (%lu frames run)</failure>\n",
               reason.c_str(), reason.c_str(), test.frames);
    }
    std::string serial = xml_escape(test.serial);
    append(report, "      <system-out>%s%s</system-out>\n", serial.c_str(),
           test.serial_truncated ? "\n[serial output truncated]" : "");
    append(report, "    </testcase>\n  </testsuite>\n</testsuites>\n");
    const disk_part whole = {report.data(), report.size()};
    return disk_write_file(path, &whole, 1);
}
