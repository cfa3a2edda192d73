// An undefined opcode: the runner fails the run at once with status 1,
// naming the opcode and its address, the CPU's register line after that;
// velkarn prints the register line alone and runs on (screen and keys),
// with the CPU stopped for good.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "host/runner/headless_support.h"
#include "support/programs.h"
#include "support/scratch.h"

namespace {

// LD A,0x42 then JP 0x4BE3, where 0xDB waits.
std::vector<uint8_t> image_with_undefined_opcode() {
    std::vector<uint8_t> image = make_image(0x8000);
    const uint8_t code[] = {0x3E, 0x42, 0xC3, 0xE3, 0x4B};
    std::copy(std::begin(code), std::end(code), image.begin() + 0x100);
    image[0x4BE3] = 0xDB;
    return image;
}

const char* const register_line = "PC=4BE3: A=42, B=00, C=13, D=00, E=D8, H=01, L=4D, F=B0, SP=FFFE, opcode=DB\n";

// The run ends in its first frame, before that frame is whole, rather than
// waiting out its frames for a text that can no longer come, and says so
// in the report too.
TEST(HeadlessUndefinedOpcode, FailsTheRunAtOnce) {
    scratch_folder dir;
    std::string rom = dir.put("game.gb", image_with_undefined_opcode());
    process_result result = headless_test::run(
        {"--frames", "100000", "--until", "Passed", "--bench", "--junit", dir.path("report.xml"), rom});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("ROM type: 0, ROM size: 32768 bytes\n"
                                      "velkarn-headless: undefined opcode 0xDB at 0x4BE3\n") +
                              register_line);
    EXPECT_EQ(result.out.rfind("frames 0,", 0), 0u) << result.out;
    EXPECT_NE(headless_test::read_text(dir.path("report.xml")).find("undefined opcode 0xDB at 0x4BE3"),
              std::string::npos);
}

TEST(HeadlessUndefinedOpcode, VelkarnPrintsTheRegisterLineAndRunsOn) {
    SKIP_WITHOUT_SDL_PROGRAM();
    scratch_folder dir;
    working_directory cwd(dir.dir);
    std::string rom = dir.put("game.gb", image_with_undefined_opcode());
    running_process child = start_process({build_path("velkarn"), rom}, {"SDL_VIDEODRIVER=dummy"});
    read_err_until(child, register_line, 30);
    usleep(300 * 1000);
    EXPECT_EQ(kill(child.pid, SIGTERM), 0) << "velkarn ended by itself";
    process_result result = finish_process(child, 30);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, register_line);
}

}  // namespace
