// The verdict of a headless run: the checks made when it ends, each saying
// on standard error what it found, and the reasons of a failure.
#pragma once
#include <string>

// Empty while the run passes; otherwise every reason, joined by "; ".
extern std::string verdict_failures;
// Prints the reason and counts it against the run.
void verdict_fail(const std::string& reason);
// Prints a finding that does not fail the run.
void verdict_note(const std::string& text);
// An output file: failure_reason null when it was written, otherwise the
// run fails with "cannot write '<path>': <reason>".
void verdict_check_written(const char* path, const char* failure_reason);
// "1 frame", "2 frames".
std::string frames_text(unsigned long frames);

// --until: the text must have been sent within the frames run.
void verdict_check_until(unsigned long frames_run);
// --until-breakpoint and --expect-registers; frames_at_stop is when the run
// saw the breakpoint.
void verdict_check_breakpoint(unsigned long frames_at_stop, unsigned long frames_run);
