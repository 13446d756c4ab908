// Whole-file writes: a writer killed at any moment leaves either the old file or the new one
// in place, never a mixture or a truncated file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/atomic_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

std::string content(char fill) { return std::string(4 << 20, fill) + "end"; }

}  // namespace

TEST(AtomicFile, KilledWriterLeavesTheOldOrTheNewFileWhole) {
    testsupport::TempDir dir;
    const auto target = dir / "nometres.plist";
    const std::string a = content('a'), b = content('b');
    ASSERT_TRUE(writeFileAtomically(target, a));

    for (int round = 0; round < 6; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rewrites the file over and over until it is killed.
            for (int i = 0;; ++i) writeFileAtomically(target, i % 2 ? a : b);
        }
        usleep(20000 + 15000 * round);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        auto now = readWholeFile(target);
        ASSERT_TRUE(now.has_value());
        EXPECT_TRUE(*now == a || *now == b) << "round " << round << ": " << now->size() << " bytes";
    }
}

TEST(AtomicFile, FailedWriteKeepsTheOldFileAndSaysSo) {
    testsupport::TempDir dir;
    const auto target = dir / "progress.plist";
    ASSERT_TRUE(writeFileAtomically(target, "old"));

    // A writer that may not make files larger than 1 KiB fails half-way through the new bytes.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        testsupport::LogCapture log;
        bool written = writeFileAtomically(target, content('n'));
        _exit(written ? 1 : log.empty() ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: failed without a log line";
    EXPECT_EQ(readWholeFile(target).value_or(""), "old");
    // Nothing is left beside it either.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(AtomicFile, MakesMissingFoldersAndSetsTheMode) {
    testsupport::TempDir dir;
    const auto target = dir / "Library" / "Keychains" / "items.json";
    ASSERT_TRUE(writeFileAtomically(target, "{}", 0600));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(readWholeFile(dir / "missing").has_value());
}
