// Replacing a file through a temporary one: the new file keeps the old
// one's permission bits, and a write that takes nothing fails the
// replacement instead of spinning, leaving the old file as it was.  Files
// beside a cartridge may come from anyone: a link planted at the temporary
// file's name or at the file itself is never written through, the
// leftovers of a killed write are cleared, the image being run is never
// replaced, and the copy kept of an old file keeps its mode.
#include <fcntl.h>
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
#include <cstring>

#include "memory/disk_file.h"
#include "support/scratch.h"

namespace {

const std::vector<uint8_t> old_bytes = {1, 2, 3};
const std::vector<uint8_t> new_bytes(4096, 0x5A);

const char* replace_with_new_bytes(const std::string& path) {
    disk_part part = {new_bytes.data(), new_bytes.size()};
    return disk_replace(disk_target_for(path), &part, 1);
}

std::vector<uint8_t> bytes_of(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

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

bool is_link(const std::string& path) {
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The temporary file's name used to be the file's and the process number:
// a link planted there beforehand (any number, the next run's is easy to
// guess) made the write go to whatever it pointed to, and the save became
// a link to it.  Links at every such name a process could have now point
// at a file of the user's, which must stay as it was.
TEST(DiskReplace, NeverWritesThroughALinkAtATemporaryName) {
    scratch_folder dir;
    std::string victim = dir.put("victim.txt", bytes_of("the user's own file"));
    std::string path = dir.put("game.sav", old_bytes);
    for (pid_t pid : {getpid(), getpid() + 1, pid_t{1234}})
        ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp-" + std::to_string(pid)).c_str()), 0);
    EXPECT_EQ(replace_with_new_bytes(path), nullptr);
    EXPECT_EQ(dir.get("victim.txt"), bytes_of("the user's own file"));
    EXPECT_FALSE(is_link(path));
    EXPECT_EQ(dir.get("game.sav"), new_bytes);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"game.sav", "victim.txt"})) << "the planted links are gone";
}

// A write killed half-way (kill -9, a power cut) leaves its temporary file
// behind, full-size: the next run clears those of the file it writes, and
// nothing else.
TEST(DiskReplace, ClearsWhatAKilledWriteLeftBehind) {
    scratch_folder dir;
    std::string path = dir.put("game.sav", old_bytes);
    dir.put("game.sav.tmp-4321", new_bytes);        // as earlier versions named it
    dir.put("game.sav.tmp-Xq3vT9aLk2", new_bytes);  // as this one does
    dir.put("other.sav.tmp-4321", new_bytes);       // another file's
    dir.put("game.sav.tmp-", new_bytes);            // not a temporary name
    dir.put("game.sav.tmp-4321.txt", new_bytes);
    ASSERT_EQ(mkdir(dir.path("game.sav.tmp-77").c_str(), 0755), 0);
    disk_target target = disk_target_for(path);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"game.sav", "game.sav.tmp-", "game.sav.tmp-4321.txt",
                                                     "game.sav.tmp-77", "other.sav.tmp-4321"}));
    EXPECT_EQ(dir.get("game.sav"), old_bytes);
    EXPECT_EQ(target.path, path);
}

// A link at the file itself is refused, dangling or not: it would have the
// cartridge's bytes written wherever it points (an autostart folder, a file
// of the user's), and replacing it would undo a link the user made.
TEST(DiskReplace, RefusesALinkAtTheFile) {
    scratch_folder dir;
    std::string victim = dir.put("victim.txt", bytes_of("the user's own file"));
    ASSERT_EQ(symlink(victim.c_str(), dir.path("linked.sav").c_str()), 0);
    ASSERT_EQ(symlink(dir.path("autostart/run.sh").c_str(), dir.path("dangling.sav").c_str()), 0);
    ASSERT_EQ(mkdir(dir.path("autostart").c_str(), 0755), 0);
    for (const char* name : {"linked.sav", "dangling.sav"}) {
        const char* reason = replace_with_new_bytes(dir.path(name));
        ASSERT_NE(reason, nullptr) << name;
        EXPECT_STREQ(reason, DISK_LINK_REFUSED);
        EXPECT_TRUE(is_link(dir.path(name))) << name;
    }
    EXPECT_EQ(dir.get("victim.txt"), bytes_of("the user's own file"));
    EXPECT_FALSE(dir.has("autostart/run.sh"));
}

// No output may take the place of the image being run, by its own name or
// another of its names (a hard link).
TEST(DiskReplace, NeverReplacesTheImageBeingRun) {
    scratch_folder dir;
    std::string image = dir.put("game.gb", old_bytes);
    ASSERT_EQ(link(image.c_str(), dir.path("alias.gb").c_str()), 0);
    int fd = open(image.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    disk_protect(fd);
    close(fd);
    for (const char* name : {"game.gb", "alias.gb"}) {
        const char* reason = replace_with_new_bytes(dir.path(name));
        EXPECT_STREQ(reason ? reason : "", "it is the cartridge image itself") << name;
    }
    EXPECT_EQ(dir.get("game.gb"), old_bytes);
    EXPECT_EQ(dir.get("alias.gb"), old_bytes);
    EXPECT_EQ(replace_with_new_bytes(dir.path("game.sav")), nullptr) << "other files are written";
    disk_protect(-1);
    EXPECT_EQ(replace_with_new_bytes(image), nullptr);
}

// The copy of a file about to be replaced (GAME.state.bak) takes the
// original's mode, not the umask's: a private state stays private in its
// copy.  A link at the original is not followed: it would copy whatever
// private file it points to into a file everyone can read.
TEST(DiskKeepCopy, KeepsTheOriginalsModeAndNeverFollowsALink) {
    mode_t previous = umask(022);
    scratch_folder dir;
    std::string state = dir.put("game.state", old_bytes);
    ASSERT_EQ(chmod(state.c_str(), 0600), 0);
    uint8_t buffer[64];
    EXPECT_EQ(disk_keep_copy(state.c_str(), disk_target_for(state + ".bak"), buffer, sizeof buffer), nullptr);
    EXPECT_EQ(dir.get("game.state.bak"), old_bytes);
    EXPECT_EQ(mode_of(state + ".bak"), 0600u);

    std::string secret = dir.put("secret.key", bytes_of("private"));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(symlink(secret.c_str(), dir.path("linked.state").c_str()), 0);
    const char* reason =
        disk_keep_copy(dir.path("linked.state").c_str(), disk_target_for(dir.path("linked.state.bak")), buffer,
                       sizeof buffer);
    EXPECT_STREQ(reason ? reason : "", DISK_LINK_REFUSED);
    EXPECT_FALSE(dir.has("linked.state.bak"));
    umask(previous);
}

}  // namespace
