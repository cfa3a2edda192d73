// "./gbz80.txt" cannot be created: the CPU reset's trace file is missing
// and the emulation runs on, through shutdown, as if it had been made.
//
// The tests run as root, for whom a read-only folder is still writable, so
// the cases are ones where creation fails for root as well: a folder already
// named gbz80.txt (a folder cannot be opened for writing), and a working
// directory inside /proc (procfs makes no files on request).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/bad_input_support.h"
#include "support/process.h"

namespace {


class TraceFileRefused : public ::testing::TestWithParam<const char*> {
protected:
    scratch_folder dir;
    std::string rom = dir.put("game.gb", make_image(0x8000, 0x01, true));
    // The working directory of the case, made ready.
    std::string where() {
        std::string name = GetParam();
        if (name != "folder") return name;
        std::string work = dir.path("work");
        EXPECT_EQ(mkdir(work.c_str(), 0755), 0);
        EXPECT_EQ(mkdir((work + "/gbz80.txt").c_str(), 0755), 0);
        return work;
    }
};

TEST_P(TraceFileRefused, HeadlessRunsOn) {
    working_directory cwd(where());
    process_result result = run_process({bad_input::headless(), "--frames", "60", "--bench", rom});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.rfind("ROM type: 1, ROM size: 32768 bytes\n", 0), 0u) << result.err;
    EXPECT_NE(result.out.find("frames 60,"), std::string::npos) << result.out;
    EXPECT_FALSE(bad_input::has_sanitizer_report(result.err)) << result.err;
}

#if VELKARN_SDL_PROGRAM
// The program runs until told to stop, then shuts down through the trace
// file's close with no file to close.
TEST_P(TraceFileRefused, ProgramRunsOnAndShutsDown) {
    working_directory cwd(where());
    running_process child = start_process({build_path("velkarn"), rom}, bad_input::dummy_video);
    std::string out = read_until(child, "\n", 30);
    EXPECT_EQ(out, "ROM type: 1, ROM size: 32768 bytes\n");
    usleep(200 * 1000);  // some frames, with the trace file missing
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30, out);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(bad_input::has_sanitizer_report(result.err)) << result.err;
}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, TraceFileRefused, ::testing::Values("folder", "/proc"),
                         [](const auto& info) {
                             return std::string(info.param[0] == '/' ? "proc" : info.param);
                         });

}  // namespace
