// Where a cartridge's save state is kept: beside the image, named by the
// battery save's rule with ".state" for ".sav" ("roms/game.gb" ->
// "roms/game.state", "game" -> "game.state").
#pragma once
#include <string>

std::string state_path_of_image(const std::string& image_path);
