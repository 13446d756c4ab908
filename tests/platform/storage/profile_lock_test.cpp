// The profile lock: one process at a time holds it; the one that waits is told who holds it; a
// lock whose holder died (killed, with no chance to let go) never blocks; a profile nobody can
// write is said to be so rather than locked.
#include "platform/storage/profile_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/temp_dir.h"

namespace {

using platform::ProfileLock;

// A child process that takes the lock, says so through a pipe, and waits to be killed.
pid_t childHoldingTheLock(const std::filesystem::path& root) {
    int said[2];
    if (pipe(said) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        ProfileLock::Outcome outcome;
        auto lock = ProfileLock::tryAcquire(root, &outcome);
        char c = lock ? 'y' : 'n';
        if (write(said[1], &c, 1) != 1) std::_Exit(2);
        for (;;) pause();
    }
    close(said[1]);
    char c = 0;
    if (read(said[0], &c, 1) != 1 || c != 'y') {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        child = -1;
    }
    close(said[0]);
    return child;
}

TEST(ProfileLock, OneProcessHoldsItAndADeadHoldersLockNeverBlocks) {
    testsupport::TempDir profile;
    const pid_t holder = childHoldingTheLock(profile.path());
    ASSERT_GT(holder, 0);
    ProfileLock::Outcome outcome;
    long who = 0;
    EXPECT_EQ(ProfileLock::tryAcquire(profile.path(), &outcome, &who), nullptr);
    EXPECT_EQ(outcome, ProfileLock::Outcome::Busy);
    EXPECT_EQ(who, holder);
    // Killed: its lock went with it, though its file stays.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(ProfileLock::fileIn(profile.path())));
    auto mine = ProfileLock::tryAcquire(profile.path(), &outcome);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(outcome, ProfileLock::Outcome::Held);
    // Held by this process, the lock is not taken by another.
    pid_t other = fork();
    if (other == 0) {
        ProfileLock::Outcome theirs;
        auto lock = ProfileLock::tryAcquire(profile.path(), &theirs);
        std::_Exit(lock == nullptr && theirs == ProfileLock::Outcome::Busy ? 0 : 1);
    }
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Let go, it is free again.
    mine.reset();
    EXPECT_NE(ProfileLock::tryAcquire(profile.path(), &outcome), nullptr);
}

TEST(ProfileLock, AFolderWhereNoLockCanBeMadeIsUnavailableNotBusy) {
    testsupport::TempDir profile;
    ProfileLock::Outcome outcome;
    std::string why;
    EXPECT_EQ(ProfileLock::tryAcquire(profile / "no-such-folder", &outcome, nullptr, &why), nullptr);
    EXPECT_EQ(outcome, ProfileLock::Outcome::Unavailable);
    EXPECT_NE(why.find("vantoro.lock"), std::string::npos) << why;
}

}  // namespace
