// Power-on values of cpu_reset, the trace file it creates, what it leaves
// alone, and cpu_clear_state's return to process-start values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cpu/cpu.h"
#include "cpu/timer.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"

namespace {

TEST(CpuReset, PowerOnRegistersByMode) {
    for (bool colour : {false, true}) {
        boot_blank(0x00, colour);
        const cpu_registers& r = cpu_regs;
        EXPECT_EQ(r.A, colour ? 0x11 : 0x01);
        EXPECT_EQ(r.F, 0xB0);
        EXPECT_EQ(r.B, 0x00);
        EXPECT_EQ(r.C, 0x13);
        EXPECT_EQ(r.D, 0x00);
        EXPECT_EQ(r.E, 0xD8);
        EXPECT_EQ(r.H, 0x01);
        EXPECT_EQ(r.L, 0x4D);
        EXPECT_EQ(r.SP, 0xFFFE);
        EXPECT_EQ(r.PC, 0x0100);
        EXPECT_EQ(speed_shift, 0u);
        EXPECT_EQ(r.halted | r.stopped | ei_pending | cpu_dead, 0);
    }
}

TEST(CpuReset, LeavesCounterImeAndInterruptRegistersAlone) {
    boot_blank();
    cpu_regs.cycle_counter = 77;
    ime = 1;
    io_regs[IO_IF] = 0x05;
    ie_register = 0x1F;
    io_regs[IO_KEY1] = 0x80;
    cpu_reset();
    EXPECT_EQ(cpu_regs.cycle_counter, 77u);
    EXPECT_EQ(ime, 1);
    EXPECT_EQ(io_regs[IO_IF], 0x05);
    EXPECT_EQ(ie_register, 0x1F);
    EXPECT_EQ(io_regs[IO_KEY1], 0x80);
}

// Runs the test body in a fresh scratch directory as working directory;
// the trace file is closed before the folder goes.
struct in_scratch_directory {
    scratch_folder folder;
    working_directory cwd{folder.dir};
    ~in_scratch_directory() { cpu_close_trace(); }
};

// The trace file is created, or emptied, in the working directory.
TEST(CpuReset, CreatesAnEmptyTraceFile) {
    in_scratch_directory scratch;
    FILE* stale = std::fopen("gbz80.txt", "w");
    std::fputs("old contents", stale);
    std::fclose(stale);
    boot_blank();
    EXPECT_NE(trace_file, nullptr);
    struct stat info {};
    ASSERT_EQ(stat("gbz80.txt", &info), 0);
    EXPECT_EQ(info.st_size, 0);
    cpu_close_trace();
    EXPECT_EQ(trace_file, nullptr);
    cpu_close_trace();  // closing twice is harmless
}

// A name that cannot be opened as a file (here a directory): the run
// carries on without the stream.
TEST(CpuReset, CarriesOnWithoutTheTraceFile) {
    in_scratch_directory scratch;
    ASSERT_EQ(mkdir("gbz80.txt", 0700), 0);
    boot_blank();
    EXPECT_EQ(trace_file, nullptr);
    EXPECT_EQ(cpu_regs.PC, 0x0100);
}

struct occupied_name_case {
    const char* name;
    void (*make)();  // puts something other than a regular file at gbz80.txt
};

void PrintTo(const occupied_name_case& c, std::ostream* os) { *os << c.name; }

void write_text(const char* path, const char* text) {
    FILE* file = std::fopen(path, "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text, file);
    std::fclose(file);
}

std::string text_of(const char* path) {
    std::string text;
    if (FILE* file = std::fopen(path, "r")) {
        for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
        std::fclose(file);
    }
    return text;
}

class TraceFileName : public ::testing::TestWithParam<occupied_name_case> {};

// Whatever else has the name is left as it was, and the run carries on
// without the stream: a link is not followed, neither to empty the file it
// points to nor to make a file where a dangling one points; a FIFO with
// no reader does not hang the reset.
TEST_P(TraceFileName, OnlyARegularFileIsEmptied) {
    in_scratch_directory scratch;
    write_text("precious.txt", "a file of the user's");
    GetParam().make();
    alarm(10);  // a reset that waits for the FIFO's reader is ended, and fails
    boot_blank();
    alarm(0);
    EXPECT_EQ(trace_file, nullptr);
    EXPECT_EQ(text_of("precious.txt"), "a file of the user's");
    EXPECT_NE(access("elsewhere.txt", F_OK), 0) << "the dangling link's target was made";
    struct stat info {};
    ASSERT_EQ(lstat("gbz80.txt", &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TraceFileName,
    ::testing::Values(occupied_name_case{"link_to_a_file", [] { ASSERT_EQ(symlink("precious.txt", "gbz80.txt"), 0); }},
                      occupied_name_case{"dangling_link", [] { ASSERT_EQ(symlink("elsewhere.txt", "gbz80.txt"), 0); }},
                      occupied_name_case{"fifo", [] { ASSERT_EQ(mkfifo("gbz80.txt", 0600), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A hard link at the name is a regular file, but emptying it would empty the
// file it is another name of (anyone who can write the folder can make one
// to a file of the user's): it is left alone, and the run goes on without
// the stream.
TEST(CpuReset, TraceFileWithAnotherNameIsLeftAlone) {
    in_scratch_directory scratch;
    write_text("precious.txt", "a file of the user's");
    ASSERT_EQ(link("precious.txt", "gbz80.txt"), 0);
    boot_blank();
    EXPECT_EQ(trace_file, nullptr);
    EXPECT_EQ(text_of("precious.txt"), "a file of the user's");
    EXPECT_EQ(text_of("gbz80.txt"), "a file of the user's");
}

// Started with standard output closed, the file must not take descriptor 1:
// what is printed to standard output would end up in it.
TEST(CpuReset, TraceFileNeverTakesAStandardDescriptor) {
    in_scratch_directory scratch;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    close(STDOUT_FILENO);
    boot_blank();
    int descriptor = trace_file ? fileno(trace_file) : -1;
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_GT(descriptor, STDERR_FILENO);
}

TEST(CpuReset, ClearStateReturnsToProcessStart) {
    boot_blank(0x00, true);
    cpu_regs.cycle_counter = 5;
    cpu_regs.halted = cpu_regs.stopped = 1;
    ime = ei_pending = cpu_dead = 1;
    speed_shift = 1;
    trace_countdown = 3;
    timer_tac_write(0, 0x05);
    io_regs[IO_TIMA] = 0xFF;
    timer_sync(2000);
    cpu_clear_state();
    timer_clear_state();
    const cpu_registers& r = cpu_regs;
    EXPECT_EQ(r.A | r.F | r.B | r.C | r.D | r.E | r.H | r.L, 0);
    EXPECT_EQ(r.SP | r.PC, 0);
    EXPECT_EQ(r.cycle_counter, 0u);
    EXPECT_EQ(r.halted | r.stopped | ime | ei_pending | cpu_dead, 0);
    EXPECT_EQ(speed_shift, 0u);
    EXPECT_EQ(trace_countdown, 0);
    EXPECT_EQ(trace_file, nullptr);
    EXPECT_EQ(system_counter_base, 0);
    EXPECT_EQ(tima_synced_at | tima_reload_at | timer_event_at, 0u);
    EXPECT_EQ(tima_reload_state | timer_event_due, 0);
}

}  // namespace
