// A kept file's copy after the saves that follow a read: a read that found the file or its copy
// whole, or neither on a first start, lets them write the copy; a read that changed what it
// found (an older version's file upgraded, a damaged one loaded as it was, nothing loaded at
// all) holds it back, in every way that can happen, until a later read finds the file whole.
// Beside a copy, anything but a whole file is damage, an older version's file too; a file and a
// copy damaged both give the file with its damaged entries from the copy. A damaged copy that
// cannot be moved aside is never written over. What is loaded as it was, or made anew,
// is saved back at once in the file's place, and only then does the file go aside: a save back
// that fails (a file size limit, a read-only folder) leaves the file and its copy as they were.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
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

using Mover = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;

// Every file in `dir` with its bytes.
std::map<std::string, std::string> namesAndBytesIn(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files[entry.path().filename().string()] = testsupport::readFile(entry.path());
    return files;
}

// Makes `dir` read-only for this process (a child of the test) alone: in a mount namespace of its
// own (in a user namespace too, without the right to make one as this user).
bool readOnly(const std::filesystem::path& dir) {
    if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

struct Case {
    const char* what;
    std::optional<std::string> file, copy;  // before the read; none: not there
    bool copyMovable;
    KeptFileSource source;
    std::optional<std::string> loaded;  // what the owner read last; none: nothing to load
    std::optional<std::string> copyAfterSave;
    bool told;  // the player hears of it
};

const std::optional<std::string> none;

// Every way a read can find the file and its copy.
const Case cases[] = {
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

}  // namespace

TEST(KeptFile, ASaveWritesTheCopyOnlyAfterAReadThatFoundSomethingWhole) {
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
        // What was loaded as it was, or made anew, is saved back in the place of the file, which
        // goes aside then (or had gone).
        EXPECT_EQ(read.saveBack(), c.source == KeptFileSource::asItWas || c.source == KeptFileSource::lost);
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

// Every read that finds something not whole x {its save fails by a file size limit, by a
// read-only folder}: in a child under that failure, the save back (or the copy's return) fails,
// the player hears that the repair could not be saved, keptRepairUnsaved tells it, and the file
// and its copy are where and as they were; a later read with room repairs them, and only then does
// what was there go aside.
TEST(KeptFile, ARepairThatCannotBeSavedLeavesTheFileAndItsCopyAsTheyWere) {
    enum class Failure { fileSizeLimit, readOnlyFolder };
    for (const Failure failure : {Failure::fileSizeLimit, Failure::readOnlyFolder})
        for (const Case& c : cases) {
            if (!c.told) continue;
            SCOPED_TRACE(std::string(failure == Failure::fileSizeLimit ? "a file size limit: " : "a read-only folder: ") +
                         c.what);
            testsupport::TempDir dir;
            const std::filesystem::path file = dir / "kept.plist";
            if (c.file) testsupport::writeFile(file, *c.file);
            if (c.copy) testsupport::writeFile(keptCopyOf(file), *c.copy);
            const Mover mover = c.copyMovable ? Mover(moveAside) : Mover(copyCannotMoveAside);
            const std::map<std::string, std::string> before = namesAndBytesIn(dir.path());

            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (failure == Failure::fileSizeLimit) {
                    signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{1, 1};
                    setrlimit(RLIMIT_FSIZE, &limit);
                } else if (!readOnly(dir.path())) {
                    _exit(77);
                }
                takeDamageReports();
                Owner owner;
                const KeptFileRead read = readKeptFile(file, std::ref(owner), mover);
                const bool saved = !read.saveBack() || writeKeptFile(file, "good 2", "Your test file");
                bool told = false;
                for (const std::string& report : takeDamageReports())
                    told = told || report == "What was repaired of kept.plist could not be saved (the disk may be full, or "
                                             "the folder read-only): the damaged file is left as it was, and the next "
                                             "start repairs it again.";
                _exit((saved ? 0 : 1) | (keptRepairUnsaved(file) ? 2 : 0) | (told ? 4 : 0));
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 77) << "no read-only folder could be made";
            const bool savesBack = c.source == KeptFileSource::asItWas || c.source == KeptFileSource::lost;
            EXPECT_EQ(WEXITSTATUS(status), (savesBack ? 1 : 0) | 2 | 4);
            EXPECT_EQ(namesAndBytesIn(dir.path()), before) << "nothing moved aside, nothing written";

            takeDamageReports();
            Owner owner;
            const KeptFileRead read = readKeptFile(file, std::ref(owner), mover);
            EXPECT_EQ(read.source, c.source);
            if (read.saveBack()) EXPECT_TRUE(writeKeptFile(file, "good 2", "Your test file"));
            EXPECT_FALSE(keptRepairUnsaved(file));
            EXPECT_EQ(testsupport::readFile(file), savesBack ? "good 2" : *c.copy);
            // What was there is aside, each file's bytes once.
            std::map<std::string, int> aside;
            for (const auto& [name, bytes] : namesAndBytesIn(dir.path()))
                if (name.find(".damaged") != std::string::npos) ++aside[bytes];
            if (c.file) EXPECT_EQ(aside[*c.file], 1) << "the file";
            const bool copyWhole = c.copy && c.copy->rfind("good", 0) == 0;
            if (c.copy && !copyWhole && c.copyMovable) EXPECT_EQ(aside[*c.copy], 1) << "the copy";
            takeDamageReports();
        }
}
