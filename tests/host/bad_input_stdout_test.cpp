// Standard output that cannot be written: a pipe whose reader has gone
// (the write fails with EPIPE, and SIGPIPE must not end the program), and a
// descriptor 1 that is not open at all (a file opened later may be given
// descriptor 1, so output meant for standard output must not land in it).
// Either way the programs run to their normal end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/bad_input_support.h"
#include "support/process.h"

namespace {


std::string serial_cartridge() { return build_path("cartridges/serial_hello/serial_hello.gb"); }

#ifdef VELKARN_TEST_EMULATOR
bool is_built_program(const std::string& path) {
    return path == bad_input::headless() || path == build_path("velkarn");
}
#endif

// Runs argv with descriptor 1 closed, through the shell (and, in a cross
// build, the built program through the emulator the suite runs under).
process_result run_with_stdout_closed(const std::vector<std::string>& argv) {
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" >&-", "sh"};
    for (const std::string& arg : argv) {
#ifdef VELKARN_TEST_EMULATOR
        char emulator[] = VELKARN_TEST_EMULATOR;
        if (is_built_program(arg))
            for (char* word = std::strtok(emulator, " "); word; word = std::strtok(nullptr, " "))
                command.push_back(word);
#endif
        command.push_back(arg);
    }
    return run_process(command, 60, bad_input::dummy_video);
}

off_t file_size(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The serial cartridge writes to standard output byte by byte after the
// report line, and --bench once more at the end: every one of those writes
// meets the broken pipe.
TEST(BrokenStdout, HeadlessRunsToItsVerdict) {
    running_process child = start_process(
        {bad_input::headless(), "--serial", "--bench", "--until", "Passed", serial_cartridge()});
    close(child.out_fd);
    child.out_fd = -1;
    process_result result = finish_process(child, 60);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(bad_input::has_sanitizer_report(result.err)) << result.err;
}

#if VELKARN_SDL_PROGRAM
TEST(BrokenStdout, ProgramRunsUntilStopped) {
    scratch_folder dir;
    std::string rom = dir.put("game.gb", make_image(0x8000, 0x00));
    running_process child = start_process({build_path("velkarn"), rom}, bad_input::dummy_video);
    close(child.out_fd);
    child.out_fd = -1;
    usleep(300 * 1000);  // the report line has met the broken pipe by now
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30);
    EXPECT_EQ(result.status, 0) << result.err;
}
#endif

// With descriptor 1 closed, the trace file "./gbz80.txt" (created after the
// report line) must still stay empty: the serial bytes and the --bench line
// are standard output's, not the trace file's.  velkarn-headless makes no
// trace file at all.
TEST(ClosedStdout, OutputNeverLandsInTheTraceFile) {
    scratch_folder dir;
    working_directory cwd(dir.dir);
    std::vector<std::vector<std::string>> runs = {
        {bad_input::headless(), "--serial", "--bench", "--until", "Passed", serial_cartridge()},
    };
#if VELKARN_SDL_PROGRAM
    // Stopped by SIGTERM after a second; its own status is kept.
    runs.push_back({"/usr/bin/timeout", "--preserve-status", "1", build_path("velkarn"), serial_cartridge()});
#endif
    for (const auto& argv : runs) {
        process_result result = run_with_stdout_closed(argv);
        EXPECT_EQ(result.status, 0) << argv[0] << result.err;
        EXPECT_FALSE(bad_input::has_sanitizer_report(result.err)) << result.err;
        EXPECT_EQ(file_size(dir.path("gbz80.txt")), argv[0] == bad_input::headless() ? -1 : 0) << argv[0];
    }
}

}  // namespace
