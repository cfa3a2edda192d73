// Support for the battery-save tests.
#include "memory/save_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/machine_fixture.h"

save_scratch::save_scratch() {
    char name[] = "/tmp/velkarn-save-XXXXXX";
    dir = mkdtemp(name);
}

save_scratch::~save_scratch() {
    std::string command = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) return;
}

std::string save_scratch::put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string full = path(name);
    std::ofstream(full, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::vector<uint8_t> save_scratch::get(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool save_scratch::has(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

std::vector<std::string> save_scratch::names() const {
    std::vector<std::string> found;
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.') found.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<uint8_t> battery_image(uint8_t type, uint8_t ram_code, const std::vector<uint8_t>& code) {
    std::vector<uint8_t> image = make_image(0x8000, type);
    image[0x149] = ram_code;
    std::copy(code.begin(), code.end(), image.begin() + 0x100);
    return image;
}
