// The headless runner's command line: the settings a run takes, and the
// option table from which both the parser and the help text are made.
#pragma once
#include <cstdint>
#include <vector>

struct press_script_entry {
    unsigned long frame;
    uint8_t buttons;
};

struct headless_settings {
    const char* rom = nullptr;
    unsigned long frame_limit = 10000;
    bool frames_given = false;
    bool serial = false;
    const char* until = nullptr;
    bool until_breakpoint = false;
    bool expect_registers = false;
    const char* screenshot = nullptr;
    const char* expect = nullptr;
    const char* diff = nullptr;
    bool expect_exact = false;
    bool monochrome = false;  // run on the monochrome console whatever the header says
    const char* junit = nullptr;
    const char* memory = nullptr;
    bool save = false;
    const char* save_file = nullptr;
    bool bench = false;
    bool rewind = false;               // rewind snapshots taken as the player takes them
    const char* save_state = nullptr;  // written after frame save_state_frame
    unsigned long save_state_frame = 0;
    const char* load_state = nullptr;
    const char* record = nullptr;      // the session written as a recording
    const char* replay = nullptr;      // a recording played back
    std::vector<press_script_entry> presses;
};
extern headless_settings settings;

// How long a scripted press is held.
constexpr unsigned PRESS_FRAMES = 5;

enum parse_outcome { PARSE_RUN, PARSE_HELP, PARSE_BAD };
// Fills settings.  --help (or -h) prints the help text to standard output;
// bad arguments print one line with the reason, and a pointer to --help,
// to standard error.
parse_outcome headless_parse(int argc, char** argv);
