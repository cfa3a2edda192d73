// Support for the battery-save tests: a scratch folder for images and save
// files, and battery cartridge images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A folder under /tmp, removed with everything in it at the end of the test.
struct save_scratch {
    std::string dir;
    save_scratch();
    ~save_scratch();
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string put(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> get(const std::string& name) const;
    bool has(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted
};

// An image of the given type with header byte 0x149 = ram_code, and code
// (if any) placed at 0x100.
std::vector<uint8_t> battery_image(uint8_t type, uint8_t ram_code, const std::vector<uint8_t>& code = {});
