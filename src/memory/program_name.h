// The name that begins every message on standard error: "velkarn", or
// "velkarn-headless" as that program sets it before anything else, so that
// the messages of the code both programs share (an image, a save, a state,
// a recording refused or not written) name the program that prints them.
#pragma once

extern const char* program_name;
