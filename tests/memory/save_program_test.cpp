// Battery saves in the running programs: a game that writes its RAM is
// saved when the program is ended by SIGTERM (which fails a headless run), and during play about a
// second after it stops writing; a cartridge in an archive is saved beside
// the archive; a cartridge without a battery leaves no file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "memory/save_fixture.h"
#include "support/archive_fixture.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/programs.h"

namespace {

// Code at 0x100: enable RAM, write 0x5A to 0xA000 and 0xC3 to 0xBFFF, then
// either count at 0xA001 forever (the game never stops writing) or idle.
const std::vector<uint8_t> write_marks = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00,  // LD A,0x0A ; LD (0x0000),A
    0x3E, 0x5A, 0xEA, 0x00, 0xA0,  // LD A,0x5A ; LD (0xA000),A
    0x3E, 0xC3, 0xEA, 0xFF, 0xBF,  // LD A,0xC3 ; LD (0xBFFF),A
};
const std::vector<uint8_t> keep_counting = {0x21, 0x01, 0xA0, 0x34, 0x18, 0xFD};  // LD HL,0xA001 ; INC (HL) ; JR -3
const std::vector<uint8_t> then_idle = {0x18, 0xFE};                              // JR -2

std::vector<uint8_t> code(const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> all = write_marks;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

std::vector<std::string> command(const std::string& program, const std::string& rom) {
    if (program == "velkarn-headless") return {build_path(program), "--save", "--frames", "100000000", rom};
    return {build_path(program), rom};
}

const std::vector<std::string> dummy_video = {"SDL_VIDEODRIVER=dummy"};

// The report line of the 32 KiB MBC3 image: on standard output from
// velkarn, on standard error from the runner.
const std::string report_line = "ROM type: 19, ROM size: 32768 bytes\n";
bool reports_on_stderr(const std::string& program) { return program == "velkarn-headless"; }

// SIGTERM is a way out of velkarn like any other, while it ends a headless
// run (a CI job's timeout) as failed, with the status of the signal and
// the frame it stopped at.
void expect_ended_by_sigterm(const std::string& program, const process_result& result) {
    if (!reports_on_stderr(program)) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, report_line);
        return;
    }
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_EQ(result.err.rfind(report_line + "velkarn-headless: stopped by signal 15 at frame ", 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
}

// Starts the program and waits for its report line; out holds what came on
// standard output so far.
running_process start_reported(const std::string& program, const std::string& rom, std::string& out) {
    running_process child = start_process(command(program, rom), dummy_video);
    if (reports_on_stderr(program)) read_err_until(child, report_line, 30);
    else out = read_until(child, "\n", 30);
    return child;
}

void expect_marks(const std::vector<uint8_t>& save) {
    ASSERT_EQ(save.size(), 8192u);
    EXPECT_EQ(save[0x0000], 0x5A);
    EXPECT_EQ(save[0x1FFF], 0xC3);
}

class SaveProgram : public ::testing::TestWithParam<std::string> {};

// The game writes RAM without pause, so no save is due during play: the
// file can only come from the shutdown that SIGTERM starts.
TEST_P(SaveProgram, SigtermWritesTheSave) {
    if (std::string(GetParam()) == "velkarn") SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder scratch;
    std::string rom = scratch.put("game.gb", battery_image(0x13, 0x02, code(keep_counting)));
    std::string out;
    running_process child = start_reported(GetParam(), rom, out);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(scratch.has("game.sav")) << "saved while the game was still writing";
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30, out);
    expect_ended_by_sigterm(GetParam(), result);
    expect_marks(scratch.get("game.sav"));
    EXPECT_NE(scratch.get("game.sav")[1], 0x00) << "the counter ran";
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.gb", "game.sav"}));
}

// The game writes once and idles: the save appears while the program still
// runs, and the exit does not write it again.
TEST_P(SaveProgram, SaveAppearsDuringPlayAfterWritesStop) {
    if (std::string(GetParam()) == "velkarn") SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder scratch;
    std::string rom = scratch.put("game.gb", battery_image(0x13, 0x02, code(then_idle)));
    std::string out;
    running_process child = start_reported(GetParam(), rom, out);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!scratch.has("game.sav") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    expect_marks(scratch.get("game.sav"));
    EXPECT_EQ(kill(child.pid, 0), 0) << "the program is still running";

    unlink(scratch.path("game.sav").c_str());
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30, out);
    expect_ended_by_sigterm(GetParam(), result);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"game.gb"}) << "nothing changed, nothing written";
}

INSTANTIATE_TEST_SUITE_P(Programs, SaveProgram, ::testing::Values("velkarn", "velkarn-headless"),
                         [](const auto& info) { return info.param == "velkarn" ? "velkarn" : "headless"; });

struct archive_case {
    const char* program;
    const char* archive;  // the file's name; the save is game.sav whatever it is
    bool zip;
};

void PrintTo(const archive_case& c, std::ostream* os) { *os << c.program << " " << c.archive; }

class SaveProgramArchive : public ::testing::TestWithParam<archive_case> {};

// A cartridge kept in a zip or gzip archive runs in both programs, and its
// save goes beside the archive, named after it ("game.gb.gz" after the
// "game.gb" it packs), so a save made before the cartridge was packed is
// still found.
TEST_P(SaveProgramArchive, ACartridgeInAnArchiveIsSavedBesideIt) {
    const archive_case& c = GetParam();
    if (std::string(c.program) == "velkarn") SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder scratch;
    std::vector<uint8_t> image = battery_image(0x13, 0x02, code(keep_counting));
    std::string rom = scratch.put(c.archive, c.zip ? make_zip({{"notes.txt", {'x'}}, {"Game (E).gb", image}})
                                                   : make_gzip(image));
    std::string out;
    running_process child = start_reported(c.program, rom, out);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30, out);
    expect_ended_by_sigterm(c.program, result);
    expect_marks(scratch.get("game.sav"));
    std::vector<std::string> files = {c.archive, "game.sav"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(scratch.names(), files);
}

INSTANTIATE_TEST_SUITE_P(Programs, SaveProgramArchive,
                         ::testing::Values(archive_case{"velkarn", "game.zip", true},
                                           archive_case{"velkarn", "game.gb.gz", false},
                                           archive_case{"velkarn-headless", "game.zip", true},
                                           archive_case{"velkarn-headless", "game.gb.gz", false}),
                         [](const auto& info) {
                             return std::string(info.param.program == std::string("velkarn") ? "velkarn" : "headless") +
                                    (info.param.zip ? "_zip" : "_gzip");
                         });

// The public test cartridges are of type 0x01 (no battery): running one
// must not leave a save beside it.
TEST(SaveProgramNone, CartridgeWithoutBatteryLeavesNoFile) {
    scratch_folder scratch;
    std::string rom = scratch.put("game.gb", battery_image(0x01, 0x02, code(then_idle)));
    process_result result = run_process({build_path("velkarn-headless"), "--frames", "200", rom});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"game.gb"});
}

}  // namespace
