// Test support: running the built programs as child processes.
#pragma once
#include <string>
#include <vector>

struct process_result {
    int status = -1;        // exit status, or 128 + signal
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs argv to completion (killed after timeout_seconds), capturing both streams.
process_result run_process(const std::vector<std::string>& argv, int timeout_seconds = 120,
                           const std::vector<std::string>& extra_env = {});

// A child left running: its pid and the read ends of its two streams.
struct running_process {
    int pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string err_seen;   // standard error read so far (kept for the result)
};
running_process start_process(const std::vector<std::string>& argv,
                              const std::vector<std::string>& extra_env = {});
// Reads standard output until it contains text or timeout; returns what was read.
std::string read_until(running_process& child, const std::string& text, int timeout_seconds);
// Reads until standard error (child.err_seen) contains text or timeout;
// standard output read meanwhile is dropped.
void read_err_until(running_process& child, const std::string& text, int timeout_seconds);
// Waits for the child to end and collects the rest of its output.
process_result finish_process(running_process& child, int timeout_seconds, std::string already_out = "");
// A child the test is done with, if it was started and is still there:
// killed and reaped.
void stop_process(running_process& child);
