// The runner's command line: --help lists every option, each with an
// example, and what the options set when parsed.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "host/runner/headless_options.h"
#include "host/runner/headless_support.h"

namespace {

// The options a homebrew author's script may use.
const std::set<std::string> every_option = {
    "--frames", "--serial", "--until", "--until-breakpoint", "--expect-registers", "--screenshot",
    "--expect", "--diff", "--expect-exact", "--junit", "--memory", "--save", "--save-file",
    "--press", "--save-state", "--load-state", "--record", "--replay", "--bench", "--rewind", "--help",
    "--monochrome",
};

// Runs the real program and reads its standard output line by line, remembering the last option
// seen so that an example further down still counts for it.
TEST(HeadlessHelp, ListsEveryOptionWithAnExample) {
    process_result result = headless_test::run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::istringstream lines(result.out);
    std::string line, current;
    std::set<std::string> listed, with_example;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        if (line.rfind("  --", 0) == 0) {
            // The name runs from the dashes to the next space: in "  --frames N" that space is at
            // 10, so 8 characters from 2 give "--frames". With no space after the name, the huge
            // count is cut at the end of the line.
            current = line.substr(2, line.find(' ', 2) - 2);
            listed.insert(current);
        }
        // The example may stand on the option's own line or a later one, but the option's name
        // must follow "e.g. " on that same line.
        size_t example = line.find("e.g. ");
        if (example != std::string::npos && line.find(current, example) != std::string::npos)
            with_example.insert(current);
    }
    // Comparing whole sets fails both for an option missing from the help and for one listed there
    // but absent from every_option.
    EXPECT_EQ(listed, every_option);
    EXPECT_EQ(with_example, every_option);
    EXPECT_NE(result.out.find("Exit status: 0 passed, 1 failed or timed out, 2 bad arguments"), std::string::npos);
}

// The text of every option starts in one column, at least two spaces after
// the longest option with its value.
TEST(HeadlessHelp, TextStartsInOneColumnForEveryOption) {
    std::istringstream lines(headless_test::run({"--help"}).out);
    std::string line;
    std::set<size_t> columns;
    bool in_options = false;
    while (std::getline(lines, line)) {
        if (line.rfind("Exit status", 0) == 0) break;
        bool head = line.rfind("  --", 0) == 0;
        in_options = in_options || head;
        if (!in_options) continue;
        // An option line has its gap at the first double space after the indent, since a single
        // space only parts the option from its value: "  --frames N  text" has the gap at 12 and
        // text at 14. Other lines are measured from their start, and a blank one would add npos as
        // a second column.
        size_t gap = head ? line.find("  ", 2) : 0;
        ASSERT_NE(gap, std::string::npos) << "no gap after the option: " << line;
        columns.insert(line.find_first_not_of(' ', gap));
    }
    EXPECT_EQ(columns.size(), 1u) << "text columns: " << ::testing::PrintToString(columns);
}

// The pointers lead into the strings of args, which must outlive the result and stay unchanged in
// number. No null pointer ends the list, so the count has to be passed along.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return argv;
}

TEST(HeadlessParse, SetsWhatEachOptionNames) {
    std::vector<std::string> args = {"velkarn-headless", "--frames", "600", "--expect-registers",
                                     "--expect", "ref.png", "--diff", "diff.png", "--expect-exact",
                                     "--junit", "r.xml", "--memory", "m.bin", "--save-file", "s.sav",
                                     "--press", "30:right+a", "--serial", "--record", "run.vkr", "--monochrome",
                                     "game.gb"};
    std::vector<char*> argv = argv_of(args);
    ASSERT_EQ(headless_parse(static_cast<int>(argv.size()), argv.data()), PARSE_RUN);
    EXPECT_EQ(settings.frame_limit, 600u);
    EXPECT_TRUE(settings.frames_given) << "a replay then runs this long";
    EXPECT_STREQ(settings.record, "run.vkr");
    EXPECT_TRUE(settings.expect_registers);
    EXPECT_TRUE(settings.until_breakpoint) << "--expect-registers stops at the breakpoint";
    EXPECT_STREQ(settings.expect, "ref.png");
    EXPECT_STREQ(settings.diff, "diff.png");
    EXPECT_TRUE(settings.expect_exact);
    EXPECT_STREQ(settings.junit, "r.xml");
    EXPECT_STREQ(settings.memory, "m.bin");
    EXPECT_STREQ(settings.save_file, "s.sav");
    EXPECT_FALSE(settings.save);
    // Stops the test here if the count is wrong, as the next lines index the first press.
    ASSERT_EQ(settings.presses.size(), 1u);
    EXPECT_EQ(settings.presses[0].frame, 30u);
    // Both buttons joined by the plus land in one mask, a bit each.
    EXPECT_EQ(settings.presses[0].buttons, 0x11) << "right and A";
    EXPECT_TRUE(settings.serial);
    EXPECT_TRUE(settings.monochrome);
    EXPECT_STREQ(settings.rom, "game.gb");
}

}  // namespace
