// The two programs seen from outside: the command line, the report line, the
// unreadable-image error (an unusable archive too), a clean exit on SIGINT and SIGTERM, and SDL shut
// down on every way out of velkarn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "host/bad_input_support.h"
#include "support/archive_fixture.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/sdl_probe.h"
#include "support/scratch.h"

namespace {

const std::vector<std::string> dummy_video = {"SDL_VIDEODRIVER=dummy"};

std::string velkarn() { return build_path("velkarn"); }
std::string headless() { return build_path("velkarn-headless"); }

// An image that cannot be read ends velkarn with status 1 and the runner,
// for which it is an argument it cannot use, with status 2.
std::vector<std::pair<std::string, int>> programs_and_refusal_status() {
    std::vector<std::pair<std::string, int>> programs = {{headless(), 2}};
    if (VELKARN_SDL_PROGRAM) programs.push_back({velkarn(), 1});
    return programs;
}

const std::string usage_text =
    "Usage: velkarn <filename.gb>\n"
    "       velkarn --record <recording.vkr> <filename.gb>\n"
    "       velkarn --replay <recording.vkr> <filename.gb>\n"
    "       velkarn --help\n";

// A command line of none of velkarn's forms ends it with status 2, what is
// wrong said in one line (when anything was given) and the usage of every
// form after it; --help prints the usage on standard output, status 0.
struct command_line_case {
    const char* name;
    std::vector<std::string> args;  // "GAME" stands for a cartridge that runs
    int status;
    std::string err;                // before the usage text, which follows when the status is 2
};

void PrintTo(const command_line_case& c, std::ostream* os) { *os << c.name; }

class ProgramCommandLine : public ::testing::TestWithParam<command_line_case> {};

TEST_P(ProgramCommandLine, IsRefusedWithTheUsageOrHelped) {
    SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder dir;
    std::string rom = dir.put("game.gb", make_image(0x8000, 0x00));
    std::vector<std::string> argv = {velkarn()};
    for (const std::string& arg : GetParam().args) argv.push_back(arg == "GAME" ? rom : arg);
    process_result result = run_process(argv, 30, dummy_video);
    EXPECT_EQ(result.status, GetParam().status);
    if (GetParam().status == 0) {
        EXPECT_EQ(result.out.rfind(usage_text, 0), 0u) << result.out;
        EXPECT_NE(result.out.find("from 0x150 bytes (its header) to 8 MiB"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_EQ(result.err, GetParam().err + usage_text);
        EXPECT_EQ(result.out, "") << "the screen never opened";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramCommandLine,
    ::testing::Values(command_line_case{"no_argument", {}, 2, ""},
                      command_line_case{"help", {"--help"}, 0, ""},
                      command_line_case{"h", {"-h"}, 0, ""},
                      command_line_case{"an_argument_more", {"GAME", "more"}, 2,
                                        "velkarn: one image only: 'more' is one too many\n"},
                      command_line_case{"unknown_option", {"--fast", "GAME"}, 2, "velkarn: unknown option '--fast'\n"},
                      command_line_case{"record_without_image", {"--record", "only.vkr"}, 2,
                                        "velkarn: --record wants a recording and an image\n"},
                      command_line_case{"replay_with_more", {"--replay", "a.vkr", "GAME", "more"}, 2,
                                        "velkarn: one image only: 'more' is one too many\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program runs until asked to stop; each signal ends it through the
// normal shutdown with status 0, after the report line.
class ProgramSignal : public ::testing::TestWithParam<int> {};

TEST_P(ProgramSignal, EndsCleanlyAfterTheReportLine) {
    SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder dir;
    std::string rom = dir.put("game.gb", make_image(0x10000, 0x01));
    running_process child = start_process({velkarn(), rom}, dummy_video);
    std::string out = read_until(child, "\n", 30);
    EXPECT_EQ(out, "ROM type: 1, ROM size: 65536 bytes\n");
    kill(child.pid, GetParam());
    process_result result = finish_process(child, 30, out);
    EXPECT_EQ(result.status, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignal, ::testing::Values(SIGTERM, SIGINT));

// On the framebuffer console SDL holds the terminal in graphics mode and
// the keyboard in raw mode until SDL_Quit: every way out of the program
// after SDL has started must shut it down, and an image that cannot run is
// refused before SDL starts at all.  (Escape and closing the window are in
// video/window_sdl_test.cpp, with a real window.)
struct way_out_case {
    const char* name;
    int signal;                 // sent once the report line is out, or 0
    const char* image;          // "game.gb" (written), or a path that cannot be read
    const char* video_driver;
    int status;
    const char* sdl_seen;       // the probe's log
};

void PrintTo(const way_out_case& c, std::ostream* os) { *os << c.name; }

class ProgramWayOut : public ::testing::TestWithParam<way_out_case> {};

TEST_P(ProgramWayOut, LeavesSdlShutDown) {
    SKIP_WITHOUT_SDL_PROGRAM();
    if (!sdl_probe::available()) GTEST_SKIP() << "no SDL probe in a cross build";
    const way_out_case& c = GetParam();
    // A hangup ignored by whatever started the suite would be ignored by the
    // program too (see IsIgnoredUnderNohup); its child must see the default.
    std::signal(SIGHUP, SIG_DFL);
    sdl_probe probe;
    scratch_folder dir;
    std::string rom = std::string(c.image) == "game.gb" ? dir.put(c.image, make_image(0x8000, 0x00)) : c.image;
    running_process child =
        start_process({velkarn(), rom}, probe.env({std::string("SDL_VIDEODRIVER=") + c.video_driver}));
    std::string out;
    if (c.signal) {
        out = read_until(child, "\n", 30);
        ASSERT_EQ(out, "ROM type: 0, ROM size: 32768 bytes\n") << child.err_seen;
        kill(child.pid, c.signal);
    }
    process_result result = finish_process(child, 30, out);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(probe.seen(), c.sdl_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramWayOut,
    ::testing::Values(way_out_case{"sigterm", SIGTERM, "game.gb", "dummy", 0, "init\nmode\nquit\n"},
                      way_out_case{"sigint", SIGINT, "game.gb", "dummy", 0, "init\nmode\nquit\n"},
                      way_out_case{"sighup", SIGHUP, "game.gb", "dummy", 0, "init\nmode\nquit\n"},
                      way_out_case{"unreadable_image", 0, "/velkarn/no/such/image.gb", "dummy", 1, ""},
                      way_out_case{"no_video_driver", 0, "game.gb", "no-such-driver", 1, "init\nquit\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A screen that cannot be opened (here the framebuffer console's driver
// with no framebuffer device where SDL_FBDEV points) ends velkarn with
// status 1, saying why in the program's usual form: the driver and the
// device tried, the system's reason for the device, and SDL's own.  (The
// report line comes once the screen is open.)
TEST(ProgramScreen, ThatCannotBeOpenedSaysWhy) {
    SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder dir;
    std::string rom = dir.put("game.gb", make_image(0x8000, 0x00));
    std::string device = dir.path("fb0");
    process_result result =
        run_process({velkarn(), rom}, 30, {"SDL_VIDEODRIVER=fbcon", "SDL_FBDEV=" + device});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    std::string said = "velkarn: cannot open the screen (SDL video driver fbcon, framebuffer " + device +
                       ": No such file or directory): ";
    EXPECT_EQ(result.err.rfind(said, 0), 0u) << result.err;
    EXPECT_GT(result.err.size(), said.size() + 1) << "SDL's reason is missing";
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// Under nohup a hangup is meant to be ignored: the program plays on until
// it is ended some other way.
TEST(ProgramHangup, IsIgnoredUnderNohup) {
    SKIP_WITHOUT_SDL_PROGRAM();
#ifdef VELKARN_TEST_EMULATOR
    GTEST_SKIP() << "nohup would run the emulator, not the program";
#endif
    scratch_folder dir;
    std::string rom = dir.put("game.gb", make_image(0x8000, 0x00));
    running_process child = start_process({"/usr/bin/nohup", velkarn(), rom}, dummy_video);
    std::string out = read_until(child, "\n", 30);
    ASSERT_EQ(out, "ROM type: 0, ROM size: 32768 bytes\n") << child.err_seen;
    kill(child.pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "ended by the hangup";
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30, out);
    EXPECT_EQ(result.status, 0) << result.err;
}

struct unreadable_case {
    const char* name;
    const char* reason;
};

void PrintTo(const unreadable_case& c, std::ostream* os) { *os << c.name; }

class UnreadableImage : public ::testing::TestWithParam<unreadable_case> {};

// Both programs refuse an image they cannot read with one message and no
// report line: velkarn with status 1, the runner with status 2 (an argument
// it cannot use).
TEST_P(UnreadableImage, IsRefusedWithTheReason) {
    scratch_folder dir;
    std::string path = dir.path(GetParam().name);
    std::string name = GetParam().name;
    if (name == "empty.gb") dir.put(name, {});
    if (name == "folder.gb") mkdir(path.c_str(), 0755);
    if (name == "fifo.gb") mkfifo(path.c_str(), 0644);
    if (name == "device") path = "/dev/null";
    for (const auto& [program, status] : programs_and_refusal_status()) {
        process_result result = run_process({program, path}, 30, dummy_video);
        EXPECT_EQ(result.status, status) << program;
        EXPECT_EQ(result.err, bad_input::name_of(program) + ": cannot read '" + path + "': " + GetParam().reason + "\n")
            << program;
        EXPECT_EQ(result.out, "") << program;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableImage,
                         ::testing::Values(unreadable_case{"missing.gb", "No such file or directory"},
                                           unreadable_case{"empty.gb", "empty file"},
                                           unreadable_case{"folder.gb", "Is a directory"},
                                           unreadable_case{"fifo.gb", "not a regular file"},
                                           unreadable_case{"device", "not a regular file"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// An archive that holds no usable cartridge is refused as an unreadable
// image is, with the archive's own reason.
TEST(UnreadableArchive, IsRefusedLikeAnImage) {
    scratch_folder dir;
    const std::pair<std::string, std::string> cases[] = {
        {dir.put("game.zip", make_image()), "not a zip archive"},
        {dir.put("game.gb.gz", make_image()), "not a gzip file"},
        {dir.put("notes.zip", make_zip({{"notes.txt", {'x'}}})), "it holds no .gb or .gbc file"},
    };
    for (const auto& [path, reason] : cases)
        for (const auto& [program, status] : programs_and_refusal_status()) {
            process_result result = run_process({program, path}, 30, dummy_video);
            EXPECT_EQ(result.status, status) << program << " " << path;
            EXPECT_EQ(result.err, bad_input::name_of(program) + ": cannot read '" + path + "': " + reason + "\n") << program;
            EXPECT_EQ(result.out, "") << program;
        }
}

TEST(Headless, HelpGoesToStandardOutput) {
    process_result result = run_process({headless(), "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("Usage: velkarn-headless [options] ROM"), std::string::npos);
    EXPECT_NE(result.out.find("default 10000"), std::string::npos);
    EXPECT_NE(result.out.find("from 0x150 bytes\n(its header) to 8 MiB"), std::string::npos) << "the image's limits";
    EXPECT_EQ(result.err, "");
}

// A bad argument is named in one line, with what was expected, and a
// pointer to --help: the help text itself would push the line off screen.
TEST(Headless, BadArgumentsGiveOneLineAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--frames"}, {"--frames", "ten", "x.gb"}, {"--frames", "-1", "x.gb"}, {"--until", "", "x.gb"},
        {"--press", "12", "x.gb"}, {"--press", "12:jump", "x.gb"}, {"--press", "x:a", "x.gb"},
        {"--bogus", "x.gb"}, {"one.gb", "two.gb"},
        {"--diff", "d.png", "x.gb"}, {"--expect-exact", "x.gb"}, {"--expect"}, {"--junit"},
        {"--memory", "", "x.gb"}, {"--save-file"}, {"--screenshot", "", "x.gb"}, {"--until-breakpoint"},
        {"--save-state", "12", "x.gb"}, {"--save-state", "12:", "x.gb"}, {"--save-state", "x:s.state", "x.gb"},
        {"--save-state"}, {"--load-state"}, {"--frames=", "x.gb"}, {"--serial=yes", "x.gb"}, {"-x", "x.gb"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {headless()};
        argv.insert(argv.end(), args.begin(), args.end());
        process_result result = run_process(argv);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(args);
        size_t first_end = result.err.find('\n');
        ASSERT_NE(first_end, std::string::npos) << result.err;
        EXPECT_EQ(result.err.rfind("velkarn-headless: ", 0), 0u) << result.err;
        EXPECT_EQ(result.err.substr(first_end + 1), "Try 'velkarn-headless --help'.\n") << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(Headless, BadArgumentsSayWhatWasExpected) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames", "abc", "x.gb"}, "--frames wants a whole number, got 'abc'"},
        {{"--frames=abc", "x.gb"}, "--frames wants a whole number, got 'abc'"},
        {{"x.gb", "--frames"}, "--frames wants a whole number, got nothing"},
        {{"--press", "30:jump", "x.gb"},
         "--press wants FRAME:BUTTONS like 30:right+a (buttons a, b, select, start, up, down, left, right), "
         "got '30:jump'"},
        {{"--save-state", "later:s.state", "x.gb"},
         "--save-state wants FRAME:FILE like 300:game.state, got 'later:s.state'"},
        {{"--until=", "x.gb"}, "--until wants a text that is not empty, got ''"},
        {{"--serial=yes", "x.gb"}, "--serial takes no value, got 'yes'"},
        {{"--fames", "600", "x.gb"}, "unknown option '--fames'"},
        {{"one.gb", "two.gb"}, "more than one image: 'one.gb' and 'two.gb'"},
        {{"--frames", "600"}, "no image given"},
        {{"--diff", "d.png", "x.gb"}, "--diff needs --expect"},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> argv = {headless()};
        argv.insert(argv.end(), args.begin(), args.end());
        process_result result = run_process(argv);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "velkarn-headless: " + message + "\nTry 'velkarn-headless --help'.\n");
    }
}

TEST(Headless, ShortHelpAndValuesAfterAnEqualsSign) {
    process_result help = run_process({headless(), "-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, run_process({headless(), "--help"}).out);
    scratch_folder dir;
    std::string rom = dir.put("idle.gb", make_image(0x8000, 0x00));
    process_result result =
        run_process({headless(), "--frames=30", "--bench", "--save-state=30:" + dir.path("s.state"), rom});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("frames 30, ", 0), 0u) << result.out;
    EXPECT_TRUE(dir.has("s.state"));
}

TEST(Headless, RunsTheGivenFramesAndReports) {
    scratch_folder dir;
    std::string rom = dir.put("idle.gb", make_image(0x8000, 0x00));
    process_result result = run_process({headless(), "--frames", "30", "--bench", rom});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "ROM type: 0, ROM size: 32768 bytes\n");
    EXPECT_NE(result.out.find("frames 30, seconds "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("frames per second"), std::string::npos);
}

// A CI job runs the runner in its checkout, which stays clean: no trace
// file is made there, and one already there is not emptied.
TEST(Headless, LeavesTheWorkingDirectoryAsItWas) {
    scratch_folder images;
    std::string rom = images.put("idle.gb", make_image(0x8000, 0x00));
    for (bool with_file : {false, true}) {
        scratch_folder work;
        if (with_file) work.put("gbz80.txt", {'k', 'e', 'p', 't'});
        working_directory cwd(work.dir);
        process_result result = run_process({headless(), "--frames", "3", rom});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(work.names(), with_file ? std::vector<std::string>{"gbz80.txt"} : std::vector<std::string>{});
        if (with_file) {
            EXPECT_EQ(work.get("gbz80.txt"), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
        }
    }
}

TEST(Headless, SerialOutputAndUntil) {
    std::string rom = build_path("cartridges/serial_hello/serial_hello.gb");
    process_result found = run_process({headless(), "--serial", "--until", "Passed", rom});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.out.find("Hello from velkarn\nPassed"), std::string::npos) << found.out;

    process_result missing = run_process({headless(), "--frames", "20", "--until", "Never", rom});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out.find("Hello"), std::string::npos) << "serial copied without --serial";
}

TEST(Headless, ScreenshotIsAPng) {
    scratch_folder dir;
    std::string rom = dir.put("idle.gb", make_image(0x8000, 0x00));
    std::string png = dir.path("shot.png");
    process_result result = run_process({headless(), "--frames", "3", "--screenshot", png, rom});
    EXPECT_EQ(result.status, 0) << result.err;
    std::ifstream file(png, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

}  // namespace
