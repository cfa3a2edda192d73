// What a headless run writes can be trusted by the CI job that reads it: no
// output takes the place of the image it runs, the reports are written
// whole or not at all, a run stopped by a signal is a failed run, and a
// battery save asked for that is not used or not written fails the run.
//
// The suite may run as root, whom no folder's permissions stop, so a full
// disk is made with a limit on the size of the files the run may write
// (ulimit -f: root is bound by it too), and an unusable save folder with a
// path whose folder is a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::read_bytes;
using headless_test::read_text;
using headless_test::run;

// The runner with its files limited to blocks of 512 bytes (the shell's
// unit), SIGXFSZ ignored so that a write past the limit fails as on a full
// disk instead of ending the process.  A cross build's runner is the
// target's: the shell starts it through the emulator the suite runs under,
// which the limit binds as well.
process_result run_with_file_limit(unsigned blocks, const std::vector<std::string>& args) {
#ifdef VELKARN_TEST_EMULATOR
    const std::string through = VELKARN_TEST_EMULATOR " ";
#else
    const std::string through;
#endif
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     "ulimit -f " + std::to_string(blocks) + " && trap '' XFSZ && exec " + through + "\"$0\" \"$@\"",
                                     headless_test::runner()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, 300);
}

struct output_case {
    const char* name;
    std::vector<std::string> options;  // IMAGE stands for the image's path
};

void PrintTo(const output_case& c, std::ostream* os) { *os << c.name; }

class OutputAimedAtTheImage : public ::testing::TestWithParam<output_case> {};

// Every output refuses to replace the cartridge it runs, by its own name or
// by another (a hard link), and the run fails; before, all but the battery
// save overwrote it.
TEST_P(OutputAimedAtTheImage, IsRefusedAndTheImageStays) {
    for (bool alias : {false, true}) {
        scratch_folder dir;
        std::string image = dir.put("game.gb", read_bytes(cartridge("breakpoint_pass")));
        std::string target = image;
        if (alias) {
            target = dir.path("alias.gb");
            ASSERT_EQ(link(image.c_str(), target.c_str()), 0);
        }
        std::vector<std::string> args = {"--frames", "3"};
        for (std::string option : GetParam().options) {
            size_t at = option.find("IMAGE");
            args.push_back(at == std::string::npos ? option : option.replace(at, 5, target));
        }
        args.push_back(image);
        process_result result = run(args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("'" + target + "': it is the cartridge image itself"), std::string::npos) << result.err;
        EXPECT_EQ(read_bytes(image), read_bytes(cartridge("breakpoint_pass"))) << "alias: " << alias;
        EXPECT_EQ(read_bytes(target), read_bytes(image));
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputAimedAtTheImage,
                         ::testing::Values(output_case{"record", {"--record", "IMAGE"}},
                                           output_case{"save_state", {"--save-state", "1:IMAGE"}},
                                           output_case{"memory", {"--memory", "IMAGE"}},
                                           output_case{"junit", {"--junit", "IMAGE"}},
                                           output_case{"screenshot", {"--screenshot", "IMAGE"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a full disk the JUnit report and the memory file are not replaced by
// empty or half files that a CI job would take for the run's: the old ones
// stay whole, and the run fails.
TEST(HeadlessOutputs, AreWrittenWholeOrNotAtAllOnAFullDisk) {
    scratch_folder dir;
    std::string report = dir.put("report.xml", std::vector<uint8_t>(40, 'r'));
    std::string memory = dir.put("memory.bin", std::vector<uint8_t>(40, 'm'));
    process_result result =
        run_with_file_limit(0, {"--frames", "3", "--junit", report, "--memory", memory, cartridge("breakpoint_pass")});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(dir.get("report.xml"), std::vector<uint8_t>(40, 'r'));
    EXPECT_EQ(dir.get("memory.bin"), std::vector<uint8_t>(40, 'm'));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"memory.bin", "report.xml"})) << "no temporary file left";
}

struct signal_case {
    const char* name;
    int number;
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

class StoppedBySignal : public ::testing::TestWithParam<signal_case> {};

// A CI job's timeout (SIGTERM) or Ctrl-C stops the run before it could say
// whether the cartridge passes: that is a failed run, with the signal's own
// status, and the JUnit report says so (and not that the run timed out).
TEST_P(StoppedBySignal, FailsWithTheSignalsStatusAndSaysSoInTheReport) {
    scratch_folder dir;
    std::string report = dir.path("report.xml");
    running_process child =
        start_process({headless_test::runner(), "--frames", "100000000", "--until", "a text never sent", "--junit", report,
                       cartridge("breakpoint_pass")});
    read_err_until(child, "ROM size", 30);
    usleep(300 * 1000);
    kill(child.pid, GetParam().number);
    process_result result = finish_process(child, 60);
    EXPECT_EQ(result.status, 128 + GetParam().number) << result.err;
    std::string stopped = "stopped by signal " + std::to_string(GetParam().number) + " at frame ";
    EXPECT_NE(result.err.find("velkarn-headless: " + stopped), std::string::npos) << result.err;
    std::string xml = read_text(report);
    EXPECT_NE(xml.find("failures=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<failure message=\"" + stopped), std::string::npos) << xml;
    EXPECT_EQ(xml.find("timed out"), std::string::npos) << "the run was stopped, it did not time out: " << xml;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBySignal,
                         ::testing::Values(signal_case{"sigterm", SIGTERM}, signal_case{"sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pass cartridge writes its battery RAM (8 KiB and the clock): a save
// asked for that cannot be written (the disk is full) fails the run, with
// the reason on standard error and in the report.
TEST(HeadlessSave, ThatCannotBeWrittenFailsTheRun) {
    scratch_folder dir;
    std::string image = dir.put("game.gb", read_bytes(cartridge("breakpoint_pass")));
    std::string report = dir.path("report.xml");
    process_result result = run_with_file_limit(4, {"--save", "--until-breakpoint", "--junit", report, image});
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string reason = "the battery save was not written: File too large";
    EXPECT_NE(result.err.find("velkarn-headless: " + reason), std::string::npos) << result.err;
    EXPECT_NE(read_text(report).find(reason), std::string::npos) << read_text(report);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"game.gb", "report.xml"}));
}

// A save asked for that cannot be used at all (its folder is a file) fails
// the run as well: the game ran without it.
TEST(HeadlessSave, ThatCannotBeUsedFailsTheRun) {
    scratch_folder dir;
    std::string image = dir.put("game.gb", read_bytes(cartridge("breakpoint_pass")));
    std::string folder = dir.put("saves", {'x'});
    process_result result = run({"--save-file", folder + "/game.sav", "--until-breakpoint", image});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("velkarn-headless: the battery save was not used: Not a directory"), std::string::npos)
        << result.err;
}

}  // namespace
