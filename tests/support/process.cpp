// Test support: fork/exec with both output streams captured through pipes.
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

// Runs a child with its output streams redirected into two pipes and gathers both in the parent by
// polling. The reading functions and finish_process loop over pump, which sets a descriptor to -1
// at end-of-file, and that value tells the loops a stream is over. Standard error read early waits
// in err_seen and is moved into the result, while early standard output must be handed back by the
// caller.
running_process start_process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    int out_pipe[2], err_pipe[2];
    running_process child;
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // putenv keeps the pointer rather than a copy, so the strings must last until the exec;
        // extra_env belongs to the caller and does.
        for (const auto& entry : extra_env) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
#ifdef VELKARN_TEST_EMULATOR
        // A cross build's programs are the target's: they run through the
        // emulator the suite itself runs under.  Host tools do not.
        static char emulator[] = VELKARN_TEST_EMULATOR;
        if (argv[0].rfind(VELKARN_BINARY_DIR, 0) == 0)
            for (char* word = strtok(emulator, " "); word; word = strtok(nullptr, " ")) args.push_back(word);
#endif
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit ends the forked copy without running the parent's
        // exit handlers or flushing its inherited stdio buffers.
        _exit(127);
    }
    // End-of-file comes only when no write end is open, so without these closes the loop in
    // finish_process would never finish.
    close(out_pipe[1]);
    close(err_pipe[1]);
    child.out_fd = out_pipe[0];
    child.err_fd = err_pipe[0];
    return child;
}

// Drains whichever streams have data for up to `milliseconds`.
static void pump(running_process& child, std::string& out, std::string& err, int milliseconds) {
    pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    if (poll(fds, 2, milliseconds) <= 0) return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        // A hangup without data must still reach read, whose result of 0 closes the stream.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) (i == 0 ? out : err).append(buffer, static_cast<size_t>(got));
        else if (i == 0) { close(child.out_fd); child.out_fd = -1; }
        else { close(child.err_fd); child.err_fd = -1; }
    }
}

std::string read_until(running_process& child, const std::string& text, int timeout_seconds) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (out.find(text) == std::string::npos && child.out_fd >= 0 &&
           std::chrono::steady_clock::now() < deadline)
        pump(child, out, child.err_seen, 100);
    return out;
}

void read_err_until(running_process& child, const std::string& text, int timeout_seconds) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (child.err_seen.find(text) == std::string::npos && child.err_fd >= 0 &&
           std::chrono::steady_clock::now() < deadline)
        pump(child, out, child.err_seen, 100);
}

process_result finish_process(running_process& child, int timeout_seconds, std::string already_out) {
    process_result result;
    result.out = std::move(already_out);
    result.err = std::move(child.err_seen);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (child.out_fd >= 0 || child.err_fd >= 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child.pid, SIGKILL);
            // Output left in the pipes is still drained after the kill; with a 30 second timeout,
            // a stream open at 35 seconds brings another SIGKILL.
            deadline += std::chrono::seconds(5);
        }
        pump(child, result.out, result.err, 100);
    }
    int status = 0;
    waitpid(child.pid, &status, 0);
    // A child ended by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

void stop_process(running_process& child) {
    // A pid of -1 would make kill address every process it may signal, so unstarted children are
    // turned away first; signal 0 only tests existence.
    if (child.pid <= 0 || kill(child.pid, 0) != 0) return;
    kill(child.pid, SIGKILL);
    finish_process(child, 30);
}

process_result run_process(const std::vector<std::string>& argv, int timeout_seconds,
                           const std::vector<std::string>& extra_env) {
    running_process child = start_process(argv, extra_env);
    return finish_process(child, timeout_seconds);
}
