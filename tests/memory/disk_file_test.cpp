// Replacing a file through a temporary one: the new file keeps the old
// one's permission bits, and a write that takes nothing fails the
// replacement instead of spinning, leaving the old file as it was.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <csignal>

#include "memory/disk_file.h"
#include "support/scratch.h"

namespace {

const std::vector<uint8_t> old_bytes = {1, 2, 3};
const std::vector<uint8_t> new_bytes(4096, 0x5A);

const char* replace_with_new_bytes(const std::string& path) {
    disk_part part = {new_bytes.data(), new_bytes.size()};
    return disk_replace(disk_target_for(path), &part, 1);
}

mode_t mode_of(const std::string& path) {
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Under the usual umask a new file would be 0644: a private save or state
// would become readable by everyone at its next write.
TEST(DiskReplace, KeepsTheOldFilesPermissionBits) {
    mode_t previous = umask(022);
    for (mode_t mode : {0600, 0640, 0400, 0664, 0755}) {
        scratch_folder dir;
        std::string path = dir.put("game.sav", old_bytes);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_EQ(replace_with_new_bytes(path), nullptr);
        EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
        EXPECT_EQ(dir.get("game.sav"), new_bytes);
    }
    scratch_folder dir;
    EXPECT_EQ(replace_with_new_bytes(dir.path("fresh.sav")), nullptr);
    EXPECT_EQ(mode_of(dir.path("fresh.sav")), 0644u) << "a new file as the umask makes it";
    umask(previous);
}

// From now on every write to a descriptor above standard error returns 0
// without writing, as a full file system may answer.  False where filters
// cannot be installed (an emulator that runs the test for another CPU).
bool make_file_writes_take_nothing() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, STDERR_FILENO + 1, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),  // "error 0": the call returns 0
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

constexpr int CHILD_GAVE_UP = 0, CHILD_CLAIMED_SUCCESS = 1, CHILD_NO_FILTER = 77;

TEST(DiskReplace, GivesUpWhenAWriteTakesNothing) {
    scratch_folder dir;
    std::string path = dir.put("game.sav", old_bytes);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!make_file_writes_take_nothing()) _exit(CHILD_NO_FILTER);
        alarm(10);  // a replacement that spins is ended by SIGALRM
        _exit(replace_with_new_bytes(path) ? CHILD_GAVE_UP : CHILD_CLAIMED_SUCCESS);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_NO_FILTER) GTEST_SKIP() << "no system call filters here";
    ASSERT_FALSE(WIFSIGNALED(status)) << "the replacement kept writing: signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), CHILD_GAVE_UP);
    EXPECT_EQ(dir.get("game.sav"), old_bytes);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"game.sav"}) << "no temporary file left behind";
}

}  // namespace
