// Save states through velkarn-headless: --save-state FRAME:FILE writes one
// after that frame, --load-state FILE starts from it, so that a run taken
// up from a state ends on the very picture and serial output of the run
// that went on from it; a state that cannot be loaded ends the run.
#include <gtest/gtest.h>

#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

std::string headless() { return build_path("velkarn-headless"); }

struct headless_case {
    const char* name;
    const char* cartridge;  // under the build tree's cartridges/
    const char* frames;     // of the whole run
    const char* state_frame;
    const char* frames_after;
    const char* press;      // before the state, or null
};

class HeadlessState : public ::testing::TestWithParam<headless_case> {};

TEST_P(HeadlessState, RunFromTheStateEndsOnTheSamePictureAndSerialOutput) {
    const headless_case& c = GetParam();
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string rom = build_path(std::string("cartridges/") + c.cartridge);
    std::string state = scratch.path("game.state");
    std::vector<std::string> argv = {headless(), "--serial", "--frames", c.frames,
                                     "--save-state", std::string(c.state_frame) + ":" + state,
                                     "--screenshot", scratch.path("whole.png"), rom};
    if (c.press) argv.insert(argv.begin() + 1, {"--press", c.press});
    process_result whole = run_process(argv);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_TRUE(scratch.has("game.state"));
    process_result resumed = run_process({headless(), "--serial", "--frames", c.frames_after, "--load-state", state,
                                          "--screenshot", scratch.path("resumed.png"), rom});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err, whole.err);  // the report line alone
    EXPECT_TRUE(scratch.get("resumed.png") == scratch.get("whole.png"));
    // The serial bytes of the resumed run are the end of the whole run's.
    ASSERT_GE(whole.out.size(), resumed.out.size());
    EXPECT_EQ(whole.out.substr(whole.out.size() - resumed.out.size()), resumed.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cartridges, HeadlessState,
    ::testing::Values(headless_case{"demo", "demo/demo.gbc", "200", "120", "80", "20:start+right"},
                      headless_case{"lcd_checks_under_way", "lcd/lcd.gb", "40", "10", "30", nullptr},
                      headless_case{"at_the_start", "picture/picture.gb", "30", "0", "30", nullptr}),
    [](const ::testing::TestParamInfo<headless_case>& info) { return std::string(info.param.name); });

TEST(HeadlessState, AStateThatCannotBeLoadedEndsTheRun) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string state = scratch.path("none.state");
    process_result result = run_process({headless(), "--frames", "10", "--load-state", state,
                                         build_path("cartridges/demo/demo.gbc")});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("velkarn-headless: cannot load state '" + state + "': No such file or directory\n"),
              std::string::npos)
        << result.err;
}

TEST(HeadlessState, AStateThatCannotBeWrittenFailsTheRun) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string state = scratch.path("missing/game.state");
    process_result result = run_process({headless(), "--frames", "10", "--save-state", "5:" + state,
                                         build_path("cartridges/demo/demo.gbc")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("velkarn-headless: cannot write state '" + state + "': No such file or directory\n"),
              std::string::npos)
        << result.err;
}

// A state asked for after a frame the run never reaches, because the
// frames run out or the run stops at its breakpoint first, fails the run;
// one after the last frame is written.
TEST(HeadlessState, AStateFramePastTheEndOfTheRunFailsIt) {
    const struct {
        std::vector<std::string> run;
        const char* frame;
        int status;
        const char* message;  // or null
    } cases[] = {
        {{"--frames", "10"}, "11", 1,
         "no save state was written: --save-state names frame 11, but the run ended after 10 frames"},
        {{"--frames", "600", "--until-breakpoint"}, "500", 1, "but the run ended after 15"},
        {{"--frames", "10"}, "10", 0, nullptr},
    };
    for (const auto& c : cases) {
        scratch_folder scratch;
        std::string state = scratch.path("game.state");
        std::vector<std::string> argv = {headless()};
        argv.insert(argv.end(), c.run.begin(), c.run.end());
        argv.insert(argv.end(), {"--save-state", std::string(c.frame) + ":" + state,
                                 build_path("cartridges/breakpoint_pass/breakpoint_pass.gb")});
        process_result result = run_process(argv);
        EXPECT_EQ(result.status, c.status) << c.frame << result.err;
        EXPECT_EQ(scratch.has("game.state"), c.status == 0) << c.frame;
        if (c.message) {
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        }
    }
}

}  // namespace
