// Test support: scratch folders and working directories.
#include "support/scratch.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// Gives each test a uniquely named folder under /tmp, removed with the object, and lets it switch
// the working directory for a scope. put, get and has take names relative to the folder.
scratch_folder::scratch_folder() {
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/velkarn-test-XXXXXX";
    if (mkdtemp(name)) dir = name;
    else ADD_FAILURE() << "cannot make a scratch folder";
}

// Tests may leave parts of the folder unreadable; give them back first.
scratch_folder::~scratch_folder() {
    // Empty when mkdtemp failed: there is nothing to remove.
    if (dir.empty()) return;
    std::string command = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) return;
}

std::string scratch_folder::put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string full = path(name);
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(full, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::vector<uint8_t> scratch_folder::get(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    // A missing file gives an empty vector, just like an empty file; has tells them apart.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool scratch_folder::has(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

std::vector<std::string> scratch_folder::names() const {
    std::vector<std::string> found;
    if (DIR* folder = opendir(dir.c_str())) {
        while (dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.') found.push_back(entry->d_name);
        closedir(folder);
    }
    // readdir promises no order; sorting lets tests compare against a fixed list.
    std::sort(found.begin(), found.end());
    return found;
}

// The working directory belongs to the whole process, so nested objects must end in reverse order.
working_directory::working_directory(const std::string& dir)
    : previous(std::filesystem::current_path().string()) {
    EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
}

working_directory::~working_directory() { EXPECT_EQ(chdir(previous.c_str()), 0); }
