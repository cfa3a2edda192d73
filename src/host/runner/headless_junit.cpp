// Writing the JUnit report.  The test case carries the frames run as a
// property and in its output, the failure reason as the failure's message,
// and the serial output as the case's standard output.
#include "host/runner/headless_junit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string xml_escape(const std::string& text) {
    std::string out;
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
        std::snprintf(reference, sizeof reference, "&#x%X;", character);
        out += reference;
    }
    return out;
}

const char* junit_write(const char* path, const junit_case& test) {
    FILE* file = std::fopen(path, "w");
    if (!file) return std::strerror(errno);
    std::string name = xml_escape(test.name);
    int failures = test.passed ? 0 : 1;
    std::fprintf(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    std::fprintf(file, "<testsuites tests=\"1\" failures=\"%d\" errors=\"0\" time=\"%.3f\">\n", failures,
                 test.seconds);
    std::fprintf(file,
                 "  <testsuite name=\"velkarn-headless\" tests=\"1\" failures=\"%d\" errors=\"0\" skipped=\"0\" "
                 "time=\"%.3f\">\n",
                 failures, test.seconds);
    std::fprintf(file, "    <testcase name=\"%s\" classname=\"velkarn-headless\" time=\"%.3f\">\n", name.c_str(),
                 test.seconds);
    std::fprintf(file, "      <properties>\n        <property name=\"frames\" value=\"%lu\"/>\n      </properties>\n",
                 test.frames);
    if (!test.passed) {
        std::string reason = xml_escape(test.failure);
        std::fprintf(file, "      <failure message=\"%s\" type=\"failure\">%s (%lu frames run)</failure>\n",
                     reason.c_str(), reason.c_str(), test.frames);
    }
    std::string serial = xml_escape(test.serial);
    std::fprintf(file, "      <system-out>%s%s</system-out>\n", serial.c_str(),
                 test.serial_truncated ? "\n[serial output truncated]" : "");
    std::fprintf(file, "    </testcase>\n  </testsuite>\n</testsuites>\n");
    bool ok = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !ok) return std::strerror(errno);
    return nullptr;
}
