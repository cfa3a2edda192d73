// The save-state keys (F2 save, F4 load) of the SDL program.
#pragma once

// Takes the save- and load-state requests from now on, with the state file
// beside image_path; chained after the requests hook already installed.
void state_keys_install(const char* image_path);
