// A kept file's copy after the saves that follow a read: a read that found something whole (the
// file, its copy, or neither on a first start) lets them write the copy; a read that found
// neither whole holds it back, in every way that can happen, until a later read finds the file
// whole. A damaged copy that cannot be moved aside is never written over.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/storage/damaged_file.h"
#include "platform/storage/kept_file.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// What the owner reads: a file whose text starts with "good".
bool readsWhole(const std::filesystem::path& path) { return testsupport::readFile(path).rfind("good", 0) == 0; }

std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) {
    return moveDamagedFileAside(path, "the test file");
}
// The same, but the copy stays where it is (its folder refuses it, say).
std::optional<std::filesystem::path> copyCannotMoveAside(const std::filesystem::path& path) {
    if (path.extension() == ".bak0") return std::nullopt;
    return moveAside(path);
}

}  // namespace

TEST(KeptFile, ASaveWritesTheCopyOnlyAfterAReadThatFoundSomethingWhole) {
    const std::optional<std::string> none;
    struct Case {
        const char* what;
        std::optional<std::string> file, copy;  // before the read; none: not there
        bool copyMovable;
        KeptFileSource source;
        std::optional<std::string> copyAfterSave;
    } cases[] = {
        {"the file read", "good 1", "good 0", true, KeptFileSource::file, "good 2"},
        {"a first start", none, none, true, KeptFileSource::missing, "good 2"},
        {"the file damaged, the copy read", "bad", "good 0", true, KeptFileSource::copy, "good 2"},
        {"the file gone, the copy read", none, "good 0", true, KeptFileSource::copy, "good 2"},
        {"the file and the copy damaged", "bad", "worse", true, KeptFileSource::lost, none},
        {"the file gone, the copy damaged", none, "worse", true, KeptFileSource::lost, none},
        {"the file damaged, no copy", "bad", none, true, KeptFileSource::lost, none},
        {"the file damaged, and a copy that cannot go aside", "bad", "worse", false, KeptFileSource::lost, "worse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path file = dir / "kept.plist";
        if (c.file) testsupport::writeFile(file, *c.file);
        if (c.copy) testsupport::writeFile(keptCopyOf(file), *c.copy);

        const KeptFileRead read = readKeptFile(file, readsWhole, c.copyMovable ? moveAside : copyCannotMoveAside);
        EXPECT_EQ(read.source, c.source);
        ASSERT_TRUE(writeKeptFile(file, "good 2", "Your test file"));
        EXPECT_EQ(testsupport::readFile(file), "good 2");
        if (c.copyAfterSave) EXPECT_EQ(testsupport::readFile(keptCopyOf(file)), *c.copyAfterSave);
        else EXPECT_FALSE(std::filesystem::exists(keptCopyOf(file)));

        // The next run reads the file whole: its saves write the copy again.
        EXPECT_EQ(readKeptFile(file, readsWhole, moveAside).source, KeptFileSource::file);
        ASSERT_TRUE(writeKeptFile(file, "good 3", "Your test file"));
        EXPECT_EQ(testsupport::readFile(keptCopyOf(file)), "good 3");
    }
    takeDamageReports();
}
