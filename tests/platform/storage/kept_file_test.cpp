// A kept file's copy after the saves that follow a read: a read that found the file or its copy
// whole, or neither on a first start, lets them write the copy; a read that changed what it
// found (an older version's file upgraded, a damaged one loaded as it was, nothing loaded at
// all) holds it back, in every way that can happen, until a later read finds the file whole.
// Beside a copy, anything but a whole file is damage, an older version's file too; a file and a
// copy damaged both give the file with its damaged entries from the copy. A damaged copy that
// cannot be moved aside is never written over. What is loaded as it was, or made anew,
// is saved back at once where the file went aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/storage/damaged_file.h"
#include "platform/storage/kept_file.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// What the owner reads: a file whose text starts with "good" is whole, "old" an older version's
// (cut short where only the current version is whole), "cut" damaged but loadable; anything else
// cannot be read. It keeps the text it last read, when that can be loaded, followed by " + " and
// the damaged copy's when it was given one to take damaged entries from.
struct Owner {
    std::optional<std::string> loaded;
    KeptFileShape operator()(const std::filesystem::path& path, const KeptFileReading& how) {
        loaded = testsupport::readFile(path);
        for (auto [start, shape] : {std::pair{"good", KeptFileShape::whole}, std::pair{"old", KeptFileShape::older},
                                    std::pair{"cut", KeptFileShape::damaged}}) {
            if (loaded->rfind(start, 0) != 0) continue;
            if (shape == KeptFileShape::older && how.currentVersionOnly) shape = KeptFileShape::damaged;
            if (how.damagedCopy) *loaded += " + " + testsupport::readFile(*how.damagedCopy);
            return shape;
        }
        loaded.reset();
        return KeptFileShape::unreadable;
    }
};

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
        std::optional<std::string> loaded;  // what the owner read last; none: nothing to load
        std::optional<std::string> copyAfterSave;
        bool told;  // the player hears of it
    } cases[] = {
        {"the file read", "good 1", "good 0", true, KeptFileSource::file, "good 1", "good 2", false},
        {"a first start", none, none, true, KeptFileSource::missing, none, "good 2", false},
        {"the file damaged, the copy read", "bad", "good 0", true, KeptFileSource::copy, "good 0", "good 2", true},
        {"the file gone, the copy read", none, "good 0", true, KeptFileSource::copy, "good 0", "good 2", true},
        {"the file and the copy damaged", "bad", "worse", true, KeptFileSource::lost, none, none, true},
        {"the file gone, the copy damaged", none, "worse", true, KeptFileSource::lost, none, none, true},
        {"the file damaged, no copy", "bad", none, true, KeptFileSource::lost, none, none, true},
        {"the file damaged, and a copy that cannot go aside", "bad", "worse", false, KeptFileSource::lost, none, "worse",
         true},
        // An older version's file is an older game's only without a copy.
        {"an older file, no copy", "old 1", none, true, KeptFileSource::older, "old 1", none, false},
        {"an older file beside the copy", "old 1", "good 0", true, KeptFileSource::copy, "good 0", "good 2", true},
        {"an older file beside an older copy", "old 1", "old 0", true, KeptFileSource::asItWas, "old 1 + old 0", none, true},
        {"an older file beside a damaged copy", "old 1", "worse", true, KeptFileSource::asItWas, "old 1", none, true},
        // A file cut short is loaded as it was only for want of a whole copy; beside a copy damaged
        // too, it takes each of its damaged entries from the copy where the copy holds it whole.
        {"a cut file beside the copy", "cut 1", "good 0", true, KeptFileSource::copy, "good 0", "good 2", true},
        {"a cut file, no copy", "cut 1", none, true, KeptFileSource::asItWas, "cut 1", none, true},
        {"a cut file beside a damaged copy", "cut 1", "worse", true, KeptFileSource::asItWas, "cut 1", none, true},
        {"a cut file beside a cut copy", "cut 1", "cut 0", true, KeptFileSource::asItWas, "cut 1 + cut 0", none, true},
        {"the file damaged, the copy cut", "bad", "cut 0", true, KeptFileSource::asItWas, "cut 0", none, true},
        {"the file gone, the copy older", none, "old 0", true, KeptFileSource::asItWas, "old 0", none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path file = dir / "kept.plist";
        if (c.file) testsupport::writeFile(file, *c.file);
        if (c.copy) testsupport::writeFile(keptCopyOf(file), *c.copy);

        takeDamageReports();
        Owner owner;
        const KeptFileRead read =
            readKeptFile(file, std::ref(owner), c.copyMovable ? moveAside : copyCannotMoveAside);
        EXPECT_EQ(read.source, c.source);
        EXPECT_EQ(owner.loaded, c.loaded);
        // What was loaded as it was, or made anew, is saved back where the file went aside (or
        // had gone), never over a file still there.
        EXPECT_EQ(read.saveBack(), (c.source == KeptFileSource::asItWas || c.source == KeptFileSource::lost) &&
                                       !std::filesystem::exists(file));
        reportKeptFileDamage(read, {"damaged", "missing", "the copy", "lost"});
        EXPECT_EQ(takeDamageReports().size(), c.told ? 1u : 0u);
        ASSERT_TRUE(writeKeptFile(file, "good 2", "Your test file"));
        EXPECT_EQ(testsupport::readFile(file), "good 2");
        if (c.copyAfterSave) EXPECT_EQ(testsupport::readFile(keptCopyOf(file)), *c.copyAfterSave);
        else EXPECT_FALSE(std::filesystem::exists(keptCopyOf(file)));

        // The next run reads the file whole: its saves write the copy again.
        EXPECT_EQ(readKeptFile(file, Owner(), moveAside).source, KeptFileSource::file);
        ASSERT_TRUE(writeKeptFile(file, "good 3", "Your test file"));
        EXPECT_EQ(testsupport::readFile(keptCopyOf(file)), "good 3");
    }
    takeDamageReports();
}
