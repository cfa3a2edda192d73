// The save state's file name, made by the battery save's naming rule so
// that the two files beside an image always share their stem.
#include "host/state_path.h"

#include <cstring>

#include "memory/save_file.h"

std::string state_path_of_image(const std::string& image_path) {
    std::string path = save_path_for(image_path);
    return path.replace(path.size() - std::strlen(".sav"), std::string::npos, ".state");
}
