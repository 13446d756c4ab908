// Whole-file writes: a writer killed at any step leaves either the old file or the new one in
// place, never a mixture or a truncated file, and the next write clears what it left behind;
// reads tell a missing file from one that cannot be read.
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>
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

std::string content(char fill) { return std::string(64 << 10, fill) + "end"; }

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

AtomicWriteStep gKillAt;

}  // namespace

TEST(AtomicFile, WriterKilledAtAnyStepLeavesTheOldOrTheNewFileAndTheNextWriteCleansUp) {
    struct Case {
        AtomicWriteStep step;
        const char* name;
        bool newFileInPlace;
    };
    const Case cases[] = {
        {AtomicWriteStep::temporaryMade, "temporary file made", false},
        {AtomicWriteStep::halfWritten, "half written", false},
        {AtomicWriteStep::flushed, "flushed, not renamed", false},
        {AtomicWriteStep::renamed, "renamed", true},
    };
    testsupport::TempDir dir;
    const auto target = dir / "nometres.plist";
    const std::string oldBytes = content('a'), newBytes = content('b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileAtomically(target, oldBytes));
        gKillAt = c.step;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setAtomicWriteProbe([](AtomicWriteStep step) {
                if (step == gKillAt) ::kill(::getpid(), SIGKILL);
            });
            writeFileAtomically(target, newBytes);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        EXPECT_EQ(readWholeFile(target), c.newFileInPlace ? newBytes : oldBytes);
        // The killed writer's temporary file is still there until the next write of the file.
        if (!c.newFileInPlace) EXPECT_EQ(filesIn(dir.path()).size(), 2u);
        testsupport::writeFile(dir / "other.plist.tmp-1-abcdef", "another file's");
        ASSERT_TRUE(writeFileAtomically(target, "next"));
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"nometres.plist", "other.plist.tmp-1-abcdef"}));
        std::filesystem::remove(dir / "other.plist.tmp-1-abcdef");
    }
}

TEST(AtomicFile, ReadsTellAMissingFileFromOneThatCannotBeRead) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "empty", "");
    testsupport::writeFile(dir / "plain", "bytes");
    std::filesystem::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        ReadFailure failure;
    };
    const Case cases[] = {
        {"plain", "bytes", ReadFailure::none},
        {"empty", "", ReadFailure::none},
        {"absent", std::nullopt, ReadFailure::missing},
        {"plain/inside", std::nullopt, ReadFailure::missing},
        {"folder", std::nullopt, ReadFailure::unreadable},
        {"pipe", std::nullopt, ReadFailure::unreadable},
    };
    for (const Case& c : cases) {
        ReadFailure failure = ReadFailure::unreadable;
        EXPECT_EQ(readWholeFile(dir / c.name, &failure), c.bytes) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
    }
}

// A file of more bytes than a read may take is refused by its size, without a byte read: one of
// 64 GiB (sparse: nothing on the disk) is refused as at once as one a byte past the limit; one
// at the limit is read whole.
TEST(AtomicFile, AFileLargerThanTheReadMayTakeIsRefusedUnread) {
    testsupport::TempDir dir;
    constexpr std::size_t kLimit = 4096;
    for (const std::uintmax_t size : {std::uintmax_t{kLimit}, std::uintmax_t{kLimit + 1}, std::uintmax_t{64} << 30}) {
        SCOPED_TRACE(size);
        const std::filesystem::path file = dir / ("sized-" + std::to_string(size));
        testsupport::writeFile(file, "");
        std::filesystem::resize_file(file, size);
        ReadFailure failure = ReadFailure::none;
        const std::optional<std::string> bytes = readWholeFile(file, &failure, kLimit);
        if (size <= kLimit) {
            EXPECT_EQ(bytes, std::string(kLimit, '\0'));
            EXPECT_EQ(failure, ReadFailure::none);
        } else {
            EXPECT_EQ(bytes, std::nullopt);
            EXPECT_EQ(failure, ReadFailure::tooLarge);
        }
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
}
