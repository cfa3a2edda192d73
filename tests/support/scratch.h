// Test support: a scratch folder under /tmp that removes itself with
// everything in it, and a working directory held for a test's lifetime.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct scratch_folder {
    std::string dir;
    scratch_folder();
    ~scratch_folder();
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Writes the bytes to the named file and returns its path.
    std::string put(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> get(const std::string& name) const;
    bool has(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted
};

// Moves the test into a working directory; children inherit it.  Each test
// is a process of its own, so this is safe.
struct working_directory {
    std::string previous;
    explicit working_directory(const std::string& dir);
    ~working_directory();
};
