// The JUnit report of a headless run, the format CI systems display: one
// test suite holding one test case for the run.
#pragma once
#include <string>

struct junit_case {
    std::string name;         // the image's file name
    bool passed = false;
    unsigned long frames = 0;
    double seconds = 0;
    std::string failure;      // the reason, when it failed
    std::string serial;       // the serial output
    bool serial_truncated = false;
};

// Text made fit for XML character data and attribute values: markup
// characters as entities, control bytes (which XML 1.0 cannot hold at all)
// as the Unicode pictures of the control characters, and bytes from 0x80 up
// as the characters of the same number, so that any serial output gives a
// well-formed file.
std::string xml_escape(const std::string& text);

// Null once written, or the reason it could not be.
const char* junit_write(const char* path, const junit_case& test);
