// What a headless run hands to scripts and CI: standard output holding the
// serial bytes alone, the JUnit report (verdict, frames, serial output,
// reason) and the memory file (the address space as the CPU reads it, then
// the cartridge RAM).
#include <gtest/gtest.h>

#include "host/runner/headless_junit.h"
#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::read_bytes;
using headless_test::read_text;
using headless_test::run;

TEST(HeadlessSerial, StandardOutputIsTheSerialBytesAlone) {
    process_result result = run({"--serial", "--frames", "30", "--bench", cartridge("serial_hello")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Hello from velkarn\nPassed\n");
    // Searching backwards from position 0 can match only at the very start, so the ROM line must
    // be the first thing on standard error.
    EXPECT_EQ(result.err.rfind("ROM type: 0, ROM size: 32768 bytes\n", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("frames 30, seconds "), std::string::npos) << "--bench moves to standard error";
}

struct escape_case {
    std::string text;
    std::string escaped;
};

// Markup characters become entities, while tab, CR and newline pass through. Other control bytes,
// which XML 1.0 cannot hold, turn into their visible control pictures at 0x2400 plus the byte, so
// 0x1F gives 0x241F; 0x7F has its own at 0x2421. Bytes from 0x80 up become references of the same
// number, as alone they would not be valid UTF-8. The NUL case gives its length, 3 + 1 + 4 + 1 =
// 9, because a plain literal would end at the NUL.
TEST(JunitEscape, GivesWellFormedTextForAnyBytes) {
    const escape_case cases[] = {
        {"Passed\n", "Passed\n"},
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"tab\tcr\r", "tab\tcr\r"},
        {std::string("nul\0bell\x07", 9), "nul&#x2400;bell&#x2407;"},
        {"\x1F\x7F", "&#x241F;&#x2421;"},
        {"\x80\xE9\xFF", "&#x80;&#xE9;&#xFF;"},
    };
    for (const escape_case& c : cases) EXPECT_EQ(xml_escape(c.text), c.escaped);
}

// A wrong exit status is recorded without stopping, so the report is still read and the caller's
// own checks show what it held.
std::string junit_of(const std::vector<std::string>& args, int status) {
    scratch_folder dir;
    std::vector<std::string> all = {"--junit", dir.path("report.xml")};
    all.insert(all.end(), args.begin(), args.end());
    process_result result = run(all);
    EXPECT_EQ(result.status, status) << result.err;
    return read_text(dir.path("report.xml"));
}

TEST(HeadlessJunit, APassingRun) {
    std::string xml = junit_of({"--until-breakpoint", "--expect-registers", cartridge("breakpoint_pass")}, 0);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"1\" failures=\"0\"", 0), 0u)
        << xml;
    EXPECT_NE(xml.find("<testcase name=\"breakpoint_pass.gb\" classname=\"velkarn-headless\""), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"frames\" value=\"150\"/>"), std::string::npos) << xml;
    // The cartridge sends angle brackets and an ampersand, so this also proves that serial text
    // goes through the escaping.
    EXPECT_NE(xml.find("<system-out>breakpoint &lt;pass&gt; &amp; LD B,B\n</system-out>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<failure"), std::string::npos);
    // The closing tag and its newline are 14 characters, so nothing may follow the root element.
    EXPECT_EQ(xml.substr(xml.size() - 14), "</testsuites>\n");
}

struct failing_case {
    const char* name;
    std::vector<std::string> args;
    // Start of the message as it stands in the XML, with quotes already escaped. No closing quote
    // is matched, so a case may stop before a part that varies, such as the address after PC=.
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const failing_case& c, std::ostream* os) { *os << c.name; }

class HeadlessJunitFailure : public ::testing::TestWithParam<failing_case> {};

TEST_P(HeadlessJunitFailure, CarriesTheReason) {
    std::string xml = junit_of(GetParam().args, 1);
    EXPECT_NE(xml.find("<testsuites tests=\"1\" failures=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find(std::string("<failure message=\"") + GetParam().reason), std::string::npos) << xml;
}

// The cartridge() calls run when the tests are registered, before any test body. In the last case
// both conditions fail, and their reasons share one message, joined by a semicolon.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessJunitFailure,
    ::testing::Values(
        failing_case{"failing_registers",
                     {"--expect-registers", cartridge("breakpoint_fail")},
                     "LD B,B at PC="},
        failing_case{"timed_out",
                     {"--frames", "10", "--until", "Never", cartridge("serial_hello")},
                     "timed out after 10 frames without &quot;Never&quot; in the serial output"},
        failing_case{"two_reasons",
                     {"--frames", "10", "--until", "Never", "--until-breakpoint", cartridge("serial_hello")},
                     "timed out after 10 frames without &quot;Never&quot; in the serial output; timed out "
                     "after 10 frames without LD B,B"}),
    [](const auto& info) { return std::string(info.param.name); });

// An output file that cannot be written fails the run, whatever else passed,
// and says which and why.
TEST(HeadlessOutputs, AFileThatCannotBeWrittenFailsTheRun) {
    scratch_folder dir;
    std::string nowhere = dir.path("missing/folder/file");
    std::string reference = dir.path("reference.png");
    // The --diff case needs a readable reference of the screen's size, as an unreadable one ends
    // the run early with status 2.
    rgb_picture white;
    white.width = 160;
    white.height = 144;
    white.rgb.assign(160 * 144 * 3, 0xFF);
    ASSERT_EQ(png_write_rgb(reference.c_str(), white.rgb.data(), 160, 144), nullptr);
    const std::vector<std::vector<std::string>> cases = {
        {"--screenshot", nowhere}, {"--memory", nowhere}, {"--junit", nowhere},
        {"--expect", reference, "--diff", nowhere},
    };
    // Taken by value because the shared options are appended to each copy. They ask for no verdict
    // on the cartridge, so in the first three cases status 1 comes from the failed write; with
    // --expect the comparison may fail too, and the message tells them apart.
    for (std::vector<std::string> args : cases) {
        args.insert(args.end(), {"--frames", "5", cartridge("breakpoint_fail")});
        process_result result = run(args);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(args);
        EXPECT_NE(result.err.find("velkarn-headless: cannot write '" + nowhere + "': No such file or directory\n"),
                  std::string::npos)
            << result.err;
    }
}

// A public test cartridge that reports over the serial port: its whole
// report lands in the JUnit file.
TEST(HeadlessJunit, APublicCartridgeReport) {
    PUBLIC_ROM_OR_SKIP(rom, "cpu_instrs/individual/01-special.gb");
    std::string xml = junit_of({"--frames", "4000", "--until", "Passed", rom}, 0);
    EXPECT_NE(xml.find("<testcase name=\"01-special.gb\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<system-out>01-special\n\n\nPassed"), std::string::npos) << xml;
}

// The pass cartridge leaves RAM enabled on bank 0 with its run count at
// 0xA000, the count at 0xFF81 and the clock's seconds at 0xFF80.
TEST(HeadlessMemory, TheAddressSpaceThenTheCartridgeRam) {
    scratch_folder dir;
    std::string image = cartridge("breakpoint_pass");
    process_result result = run({"--until-breakpoint", "--memory", dir.path("memory.bin"), image});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> memory = read_bytes(dir.path("memory.bin"));
    std::vector<uint8_t> rom = read_bytes(image);
    // Stops the test on a short file, since the checks below index as far as 0x10000.
    ASSERT_EQ(memory.size(), 0x10000u + 0x2000u) << "64 KiB and the header's 8 KiB of RAM";
    EXPECT_TRUE(std::equal(rom.begin(), rom.begin() + 0x8000, memory.begin())) << "ROM as the CPU reads it";
    // The echo covers only 0xE000 to 0xFDFF, 0x1E00 bytes, so the comparison ends at 0xDE00;
    // sprite memory starts at 0xFE00.
    EXPECT_TRUE(std::equal(memory.begin() + 0xC000, memory.begin() + 0xDE00, memory.begin() + 0xE000))
        << "echo RAM";
    EXPECT_EQ(memory[0xFF81], 1);
    EXPECT_EQ(memory[0xFF80], 2) << "150 frames are 2.51 seconds of emulated time";
    // One byte seen twice: through the bus, which needs RAM enabled and bank 0 selected, and at
    // offset 0x10000, where the RAM appended after the 64 KiB begins.
    EXPECT_EQ(memory[0xA000], 1) << "RAM bank 0 through the bus";
    EXPECT_EQ(memory[0x10000], 1) << "the cartridge RAM itself";
    EXPECT_EQ(memory[0xFEA0], 0xFF) << "the unusable area";
}

}  // namespace
