// The headless runner's options, one table row each: the name, the value it
// takes (if any) and what that value must be, what it sets, its help text
// and an example.  The parser and the help text both walk the table, so an
// option is added by one row and, when it takes a value, one small function.
#include "host/runner/headless_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/joypad.h"

// Turns the argument list into the global settings that the rest of the runner reads. The parser
// finds an argument's row in the option table, fetches the value if the row names one, and hands
// it to the row's function, which checks it and stores it straight into settings. Rules between
// options are tested only after the last argument, so their order on the command line does not
// matter. A rejected command line leaves settings partly filled, so they count only after
// PARSE_RUN.
headless_settings settings;

namespace {

// Decimal only, and the whole text must be the number: "12x" stops strtoul at the x and fails. A
// leading '-' is turned away first because strtoul would accept it and wrap, making -1 the largest
// unsigned long. value may be overwritten even when the result is false.
bool parse_unsigned(const char* text, unsigned long& value) {
    if (!*text || text[0] == '-') return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an error left by an
    // earlier call would reject a good number.
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// Names match exactly, in lower case. 0 means no such button, which works as long as no JOY_ mask
// is 0.
uint8_t button_mask(const std::string& name) {
    static const struct { const char* name; uint8_t mask; } names[] = {
        {"a", JOY_A}, {"b", JOY_B}, {"select", JOY_SELECT}, {"start", JOY_START},
        {"up", JOY_UP}, {"down", JOY_DOWN}, {"left", JOY_LEFT}, {"right", JOY_RIGHT},
    };
    for (const auto& entry : names)
        if (name == entry.name) return entry.mask;
    return 0;
}

// "30:right+a" becomes frame 30 with JOY_RIGHT | JOY_A. One unknown name rejects the whole entry.
bool take_press(const char* text) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    press_script_entry entry = {};
    // With nothing before the colon the number is empty, which parse_unsigned refuses.
    if (!parse_unsigned(std::string(text, colon).c_str(), entry.frame)) return false;
    std::string rest = colon + 1;
    size_t start = 0;
    // <= rather than <, so that an empty last name is still looked at and refused: "right+" has
    // size 6, and after the plus start is 6, giving an empty name. The same holds for "30:" with
    // no button at all. After a proper last name start is size + 1 and the loop ends.
    while (start <= rest.size()) {
        size_t plus = rest.find('+', start);
        if (plus == std::string::npos) plus = rest.size();
        uint8_t mask = button_mask(rest.substr(start, plus - start));
        if (!mask) return false;
        entry.buttons |= mask;
        start = plus + 1;
    }
    // Reached only once the whole entry is good. Entries keep the order of the command line and
    // are not sorted by frame.
    settings.presses.push_back(entry);
    return true;
}

bool take_frames(const char* value) {
    // Tells an explicit --frames 10000 from the default of the same value, which frame_limit alone
    // cannot.
    settings.frames_given = true;
    return parse_unsigned(value, settings.frame_limit);
}

// Splits at the first colon, so the file name may hold more of them: "300:a:b" means frame 300 and
// file "a:b". An empty file name is refused here, an empty frame by parse_unsigned.
bool take_save_state(const char* text) {
    const char* colon = std::strchr(text, ':');
    if (!colon || !colon[1]) return false;
    // Points into the argument itself, without a copy, so the text must outlive settings.
    settings.save_state = colon + 1;
    return parse_unsigned(std::string(text, colon).c_str(), settings.save_state_frame);
}

// A text or a path, which may not be empty.
template <const char* headless_settings::*field>
bool take_text(const char* value) {
    // Only the pointer is kept, so value must be text that lasts, as the strings of argv do.
    settings.*field = value;
    return *value != '\0';
}

// The field is a template argument, so each set_flag<&S::name> is a plain function that fits
// option_row::take. The value is ignored; the parser passes an empty text for flags.
template <bool headless_settings::*field>
bool set_flag(const char*) {
    settings.*field = true;
    return true;
}

// The register check stops at the breakpoint it looks at.
bool set_expect_registers(const char*) {
    settings.expect_registers = settings.until_breakpoint = true;
    return true;
}

using S = headless_settings;

// The null fields decide how the parser treats a row: no value makes it a flag, no take makes it
// the help option. A row with a value needs wants as well, since the error messages append it. A
// flag's take must return true, because its wants is null and could not be appended.
struct option_row {
    const char* name;
    const char* value;  // what the value is called in the help, or null for a flag
    const char* wants;  // what the value must be, for the message when it is not
    // Checks the value and stores it in settings; false makes the parser stop with the wants
    // message.
    bool (*take)(const char* value);
    const char* help;   // lines joined by '\n'
    const char* example;
};

constexpr const char* WHOLE_NUMBER = "a whole number";
constexpr const char* FILE_NAME = "a file name";

// The help lists the rows in this order. Names carry their dashes, as they are compared with the
// argument as typed.
const option_row option_table[] = {
    {"--frames", "N", WHOLE_NUMBER, take_frames, "stop after N frames (default 10000)", "--frames 600"},
    {"--monochrome", nullptr, nullptr, set_flag<&S::monochrome>,
     "run the cartridge on the monochrome console even\n"
     "if its header marks it for the colour one (as\n"
     "test cartridges made for the monochrome console\n"
     "often are)",
     "--monochrome --expect reference-dmg.png"},
    {"--serial", nullptr, nullptr, set_flag<&S::serial>,
     "copy every byte sent over the serial port to\n"
     "standard output, which then carries nothing else",
     "--serial --until Passed"},
    {"--until", "TEXT", "a text that is not empty", take_text<&S::until>,
     "stop once the serial output contains TEXT:\n"
     "status 0, or 1 if the frames run out first",
     "--until Passed"},
    {"--until-breakpoint", nullptr, nullptr, set_flag<&S::until_breakpoint>,
     "stop at the first LD B,B (opcode 0x40): status 0,\n"
     "or 1 if the frames run out first",
     "--until-breakpoint --frames 600"},
    {"--expect-registers", nullptr, nullptr, set_expect_registers,
     "stop at the first LD B,B (as --until-breakpoint)\n"
     "and pass only when B, C, D, E, H, L hold 3, 5, 8,\n"
     "13, 21, 34 (0x42 each means failed)",
     "--expect-registers"},
    {"--screenshot", "FILE.png", FILE_NAME, take_text<&S::screenshot>, "write the last frame as a PNG",
     "--screenshot last.png"},
    {"--expect", "FILE.png", FILE_NAME, take_text<&S::expect>,
     "compare the last frame with a reference picture,\n"
     "print the number of differing pixels; status 1\n"
     "unless none differ.  Monochrome cartridges compare\n"
     "by shade index (references in the greys 0xFF,\n"
     "0xAA, 0x55, 0x00 work), colour ones by the top\n"
     "five bits of each channel",
     "--expect reference.png"},
    {"--diff", "FILE.png", FILE_NAME, take_text<&S::diff>,
     "with --expect: write the last frame, faded, with\n"
     "the differing pixels in red",
     "--expect reference.png --diff diff.png"},
    {"--expect-exact", nullptr, nullptr, set_flag<&S::expect_exact>,
     "with --expect: compare the channels byte for byte",
     "--expect reference.png --expect-exact"},
    {"--junit", "FILE.xml", FILE_NAME, take_text<&S::junit>,
     "write a JUnit report: one test case with the\n"
     "verdict, frames run, serial output and the reason\n"
     "of a failure",
     "--junit results.xml"},
    {"--memory", "FILE", FILE_NAME, take_text<&S::memory>,
     "write the 64 KiB address space as the CPU reads it\n"
     "at the end, then the cartridge RAM (as large as\n"
     "the header says)",
     "--memory memory.bin"},
    {"--save", nullptr, nullptr, set_flag<&S::save>,
     "load and write the battery save beside the image\n"
     "(game.gb -> game.sav); without it no file beside\n"
     "the image is read or written",
     "--save"},
    {"--save-file", "PATH", FILE_NAME, take_text<&S::save_file>, "load and write the battery save at PATH",
     "--save-file /tmp/game.sav"},
    {"--press", "FRAME:BUTTONS",
     "FRAME:BUTTONS like 30:right+a (buttons a, b, select, start, up, down, left, right)",
     take_press,
     "hold buttons (a, b, select, start, up, down, left,\n"
     "right, joined by +) for 5 frames from frame FRAME;\n"
     "repeatable",
     "--press 30:right+a"},
    {"--save-state", "FRAME:FILE", "FRAME:FILE like 300:game.state", take_save_state,
     "write a save state to FILE after frame FRAME\n"
     "(0: before the first); status 1 if it cannot be\n"
     "written or the run ends before FRAME",
     "--save-state 300:game.state"},
    {"--load-state", "FILE", FILE_NAME, take_text<&S::load_state>,
     "start from the save state in FILE; one that\n"
     "cannot be loaded ends the run with status 2",
     "--load-state game.state"},
    {"--record", "FILE.vkr", FILE_NAME, take_text<&S::record>,
     "write the run as a recording: its start, the\n"
     "buttons of the --press script at the frame and\n"
     "line the game saw them, and the machine's CRC\n"
     "every 60 frames and at the end",
     "--record bug.vkr --press 30:start"},
    {"--replay", "FILE.vkr", FILE_NAME, take_text<&S::replay>,
     "play a recording back (from velkarn --record or\n"
     "--record): the same start and buttons, no save\n"
     "file; runs as long as it lasts unless --frames is\n"
     "given, then says \"replay matches\" or, status 1,\n"
     "\"replay diverged at frame N\"",
     "--replay bug.vkr --expect bug.png"},
    {"--bench", nullptr, nullptr, set_flag<&S::bench>,
     "print frames, seconds, frames per second and the\n"
     "speed relative to the console's 59.73",
     "--bench --frames 3000"},
    {"--rewind", nullptr, nullptr, set_flag<&S::rewind>,
     "take the rewind snapshots as velkarn does while\n"
     "playing (one every 4 frames into an 8 MiB ring),\n"
     "to measure what they cost",
     "--rewind --bench --frames 3000"},
    {"--help", nullptr, nullptr, nullptr, "this text (-h is the same)", "--help"},
};

// Used both to measure the column and to print, so the two cannot disagree.
std::string help_head(const option_row& row) {
    return std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
}

// The help text of each option starts in one column, two spaces after the
// longest name and value.
void print_help(FILE* out) {
    // A first pass over the table finds the width before anything is printed. The longest head, "
    // --save-state FRAME:FILE", is 25 characters, so the texts start after 27.
    size_t column = 0;
    for (const option_row& row : option_table) column = std::max(column, help_head(row).size() + 2);
    std::fputs("Usage: velkarn-headless [options] ROM\n"
               "Runs a cartridge with no screen, no frame pacing and no event device.\n"
               "ROM: a .gb or .gbc image, or one in a .zip or .gz archive, from 0x150 bytes\n"
               "(its header) to 8 MiB (the largest cartridge made), raw or unpacked.\n"
               "Options take their value as the next argument or after '=' (--frames=600).\n",
               out);
    for (const option_row& row : option_table) {
        std::string head = help_head(row);
        // The example goes through the same line splitting as the help text and so lands in the
        // same column.
        std::string text = row.help + std::string("\ne.g. ") + row.example;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::fprintf(out, "%-*s%s\n", static_cast<int>(column), head.c_str(),
                         text.substr(start, end - start).c_str());
            // Only the first line shows the name; after this the padded field prints as blanks.
            head.clear();
            start = end + 1;
        }
    }
    std::fputs("Exit status: 0 passed, 1 failed or timed out, 2 bad arguments, an\n"
               "unreadable image, or a save state or recording that cannot be loaded;\n"
               "128 + N when signal N stopped the run (143 for SIGTERM, 130 for SIGINT).\n"
               "Example: velkarn-headless --frames 600 --until-breakpoint --expect-registers \\\n"
               "           --expect reference.png --junit results.xml game.gb\n",
               out);
}

// Whole names only, no abbreviations. The pointer is into the static table and stays valid.
const option_row* find_option(const std::string& name) {
    for (const option_row& row : option_table)
        if (name == row.name) return &row;
    return nullptr;
}

// The options that only make sense together with another, and those that
// cannot go together.
const char* missing_companion() {
    // Looks at the finished settings and returns the first conflict found, or null. Called before
    // the last argument is parsed, it would refuse --diff placed ahead of --expect.
    if (settings.diff && !settings.expect) return "--diff needs --expect";
    if (settings.expect_exact && !settings.expect) return "--expect-exact needs --expect";
    // A replay brings its own start and buttons and touches no save file.
    if (settings.replay) {
        if (!settings.presses.empty()) return "--replay cannot be combined with --press";
        if (settings.load_state) return "--replay cannot be combined with --load-state";
        if (settings.save || settings.save_file) return "--replay reads and writes no battery save";
        if (settings.record) return "--replay cannot be combined with --record";
    }
    return nullptr;
}

// One line saying what is wrong, and where to look: the whole help text
// would push the line off the screen.
parse_outcome bad(const std::string& reason) {
    // Returns the outcome as well, so that a caller can report and leave in one statement.
    std::fprintf(stderr, "velkarn-headless: %s\nTry 'velkarn-headless --help'.\n", reason.c_str());
    return PARSE_BAD;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

// Goes from left to right and stops at the first error. A repeated option that takes a text or
// number replaces the earlier value, while --press adds an entry.
parse_outcome headless_parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg[0] != '-') {
            if (settings.rom) return bad("more than one image: " + quoted(settings.rom) + " and " + quoted(arg));
            settings.rom = argv[i];
            continue;
        }
        // --name=value, or --name with the value in the next argument.
        size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        // For "--frames=600" equals is 8, which leaves "--frames". Without an equals sign it is
        // npos, and substr then takes the whole argument.
        std::string name = arg.substr(0, equals);
        const option_row* row = find_option(name == "-h" ? "--help" : name);
        if (!row) return bad("unknown option " + quoted(name));
        if (!row->value && equals != std::string::npos)
            return bad(name + " takes no value, got " + quoted(arg.substr(equals + 1)));
        // Help ends the parse at once: later arguments are not looked at, and no image is needed.
        if (!row->take) {
            print_help(stdout);
            return PARSE_HELP;
        }
        const char* value = "";
        // Taken from argv[i] and not from arg, whose buffer is gone after this pass while settings
        // keep the pointer. Only the first '=' splits, so "--until=a=b" looks for "a=b". A value
        // in the next argument is taken as it stands, even if it begins with dashes.
        if (equals != std::string::npos) value = argv[i] + equals + 1;
        else if (row->value && i + 1 >= argc) return bad(name + " wants " + row->wants + ", got nothing");
        else if (row->value) value = argv[++i];
        if (!row->take(value)) return bad(name + " wants " + row->wants + ", got " + quoted(value));
    }
    if (!settings.rom) return bad("no image given");
    if (const char* reason = missing_companion()) return bad(reason);
    return PARSE_RUN;
}
