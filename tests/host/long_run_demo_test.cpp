// A long run: 100,000 frames (about 28 minutes of console time) of the
// bundled demo with every button pressed by script, through velkarn-headless
// as a user's CI would run it.  It must end normally, with no sanitizer
// report, and with memory flat: the peak resident size of the long run is
// that of a short run of the same script, since emulating allocates nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/machine_fixture.h"
#include "support/process.h"

namespace {

constexpr unsigned long LONG_FRAMES = 100000;
constexpr unsigned long SHORT_FRAMES = 2000;
constexpr long RSS_SLACK_KIB = 1024;

// Every 1000 frames another button or pair, Start twice in a row to pause
// and resume, so the demo's every path is taken again and again.
std::vector<std::string> press_arguments() {
    static const char* const buttons[] = {"right", "a", "left+a", "up", "b", "down+b", "select",
                                          "start", "start", "a+b+right", "up+left", "select"};
    std::vector<std::string> args;
    for (unsigned long frame = 300, i = 0; frame < LONG_FRAMES; frame += 1000, ++i)
        args.insert(args.end(), {"--press", std::to_string(frame) + ":" + buttons[i % std::size(buttons)]});
    return args;
}

// Peak resident size, in KiB, of the largest child waited for so far.
long children_peak_rss_kib() {
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

process_result run_demo(unsigned long frames) {
    std::vector<std::string> argv = {build_path("velkarn-headless"), "--bench", "--frames",
                                     std::to_string(frames)};
    std::vector<std::string> presses = press_arguments();
    argv.insert(argv.end(), presses.begin(), presses.end());
    argv.push_back(build_path("cartridges/demo/demo.gbc"));
    return run_process(argv, 600);
}

TEST(LongRun, DemoRunsOneHundredThousandFramesWithMemoryFlat) {
    process_result short_run = run_demo(SHORT_FRAMES);
    ASSERT_EQ(short_run.status, 0) << short_run.err;
    long short_peak = children_peak_rss_kib();

    process_result long_run = run_demo(LONG_FRAMES);
    EXPECT_EQ(long_run.status, 0) << long_run.err;
    EXPECT_NE(long_run.out.find("frames 100000,"), std::string::npos) << long_run.out;
    // Nothing on standard error but the report line: no sanitizer report, no
    // undefined opcode met.
    EXPECT_EQ(long_run.err, "ROM type: 1, ROM size: 65536 bytes\n");
    long long_peak = children_peak_rss_kib();
    EXPECT_LE(long_peak - short_peak, RSS_SLACK_KIB)
        << "peak resident size " << short_peak << " KiB after " << SHORT_FRAMES << " frames, "
        << long_peak << " KiB after " << LONG_FRAMES;
}

}  // namespace
