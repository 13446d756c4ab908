// AbstractFileSaver in a temporary documents folder: which saves write the backup, falling back
// to it, the file layout as plistlib reads it, defaults without files, and saves asked for from
// another thread.
#include <gtest/gtest.h>

#include <thread>

#include "base/AbstractFileSaver.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/profile.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

// A self-saving object: counts laps; a new one starts at 42 laps.
class LapCounter : public AbstractFileSaver {
public:
    int laps = 0;
    std::string className() const override { return "LapCounter"; }
    // 42 differs from the member's initial 0, so a test can tell that reset() ran.
    void reset() override { laps = 42; }
    void encode(platform::ArchiveEncoder& e) const override {
        // Puts the base's part, saveCount among it, beside laps.
        AbstractFileSaver::encode(e);
        e.encodeInt("laps", laps);
    }
    static void registerClass() {
        // The name has to equal className(): the archive stores it, and decoding finds this
        // factory by it.
        platform::registerArchivableClass("LapCounter", [](platform::ArchiveDecoder& d) {
            auto counter = std::make_shared<LapCounter>();
            decodeBase(*counter, d);
            counter->laps = static_cast<int>(d.decodeInt("laps"));
            return counter;
        });
    }
};

class AbstractFileSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // File paths follow the shared profile, so it is set before a test loads or saves.
        platform::Profile::setShared(dir.path());
        LapCounter::registerClass();
    }
    // Saves a counter `times` times, its laps following the save number.
    std::shared_ptr<LapCounter> saved(int times) {
        // Loads instead of constructing, so saveCount goes on from a usable file on disk and
        // starts at 0 without one, while laps restart at 1.
        auto counter = AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter");
        for (int i = 1; i <= times; ++i) {
            counter->laps = i;
            counter->saveNowWithBasicFileName("LapCounter");
        }
        return counter;
    }
    std::filesystem::path mainFile() const { return AbstractFileSaver::filePath("LapCounter"); }
    std::filesystem::path backupFile() const { return AbstractFileSaver::filePathString("LapCounter")[1]; }

    testsupport::TempDir dir;
};

TEST_F(AbstractFileSaverTest, BackupIsWrittenOnEveryThirdSaveAndTakenWhenTheMainFileIsLost) {
    EXPECT_EQ(mainFile(), dir.path() / "Documents" / "LapCounter.plist");
    EXPECT_EQ(backupFile(), (dir.path() / "Documents" / "LapCounter.plist.bak0").string());

    saved(2);
    EXPECT_TRUE(std::filesystem::exists(mainFile()));
    EXPECT_FALSE(std::filesystem::exists(backupFile()));
    // Left in place, this file would let the next counter go on from saveCount 2 and write the
    // backup at its first save.
    std::filesystem::remove(mainFile());

    saved(3);  // a fresh counter (42 laps) saved three more times
    EXPECT_TRUE(std::filesystem::exists(backupFile()));
    // Both files go: a remaining backup would start the next counter at 3, and five saves would
    // end at 8, not 5.
    std::filesystem::remove(mainFile());
    std::filesystem::remove(backupFile());

    auto counter = saved(5);
    EXPECT_EQ(counter->saveCount, 5);
    EXPECT_EQ(AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter")->laps, 5);
    std::filesystem::remove(mainFile());
    // Save 3 wrote the backup, saves 4 and 5 only the main file, so the last two laps are lost.
    auto restored = AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter");
    EXPECT_EQ(restored->laps, 3);
    EXPECT_EQ(restored->saveCount, 3);
}

TEST_F(AbstractFileSaverTest, FileIsAKeyedArchiveOfSelfAsPlistlibReadsIt) {
    saved(3);
    // Follows the archive's references by hand: the root is a dictionary whose NS.keys and
    // NS.objects run in parallel, and the entry at the index of 'self' is the counter.
    auto check = testsupport::runPython(
        "import plistlib,sys\n"
        "a=plistlib.load(open(sys.argv[1],'rb'))\n"
        "o=a['$objects']\n"
        "root=o[a['$top']['root'].data]\n"
        "keys=[o[k.data] for k in root['NS.keys']]\n"
        "me=o[root['NS.objects'][keys.index('self')].data]\n"
        "cls=o[me['$class'].data]['$classname']\n"
        "print(keys, cls, me['saveCount'], me['laps'], end='')\n",
        {mainFile().string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "['self'] LapCounter 3 3");
}

TEST_F(AbstractFileSaverTest, UnusableMainFileGivesWayToTheBackup) {
    struct Case {
        const char* what;
        platform::Value root;
    };
    // These roots are well-formed archives without a counter under 'self', so a successful read
    // alone must not stop the fallback.
    const Case cases[] = {
        {"empty dictionary", platform::Value(platform::Value::Dict{})},
        {"array root", platform::Value(platform::Value::Array{platform::Value(1)})},
        {"dictionary without self", platform::Value(platform::Value::Dict{{"other", platform::Value(1)}})},
    };
    for (const Case& c : cases) {
        // From the second case on, the counter loads from the backup: in that case it starts at 3,
        // the saves count 4 to 7, and save 6, again with 3 laps, renews the backup.
        saved(4);  // backup holds save 3
        // Stops the test on failure, since the good main file with 4 laps would still be there.
        ASSERT_TRUE(platform::archiveToFile(mainFile(), c.root));
        EXPECT_EQ(AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter")->laps, 3) << c.what;
    }
    testsupport::writeFile(mainFile(), "not an archive");
    EXPECT_EQ(AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter")->laps, 3) << "damaged bytes";
}

TEST_F(AbstractFileSaverTest, WithoutFilesTheObjectStartsFromItsDefaults) {
    auto counter = AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter");
    EXPECT_EQ(counter->laps, 42);
    EXPECT_EQ(counter->saveCount, 0);

    // Has no reset() of its own, so without a file there are no defaults to start from and loading
    // throws.
    struct Unfinished : AbstractFileSaver {
        std::string className() const override { return "Unfinished"; }
    };
    EXPECT_THROW(AbstractFileSaver::loadFromDisk<Unfinished>("Unfinished"), NotImplementedException);
}

TEST_F(AbstractFileSaverTest, SaveAskedFromAnotherThreadRunsOnTheMainLoop) {
    platform::ManualClock clock;
    platform::RunLoop loop(clock);
    platform::RunLoop::setMain(&loop);
    // Ties the loop to the test's thread, so a save asked for elsewhere has to wait for runOnce().
    loop.adoptCurrentThread();
    auto counter = AbstractFileSaver::loadFromDisk<LapCounter>("LapCounter");
    // After join() the request has surely been made, so a missing file means it is waiting in the
    // loop, not that the thread is late.
    std::thread([&] { counter->saveToDiskByFileName("LapCounter"); }).join();
    EXPECT_FALSE(std::filesystem::exists(mainFile()));
    loop.runOnce();
    EXPECT_TRUE(std::filesystem::exists(mainFile()));
    counter->saveToDiskByFileName("LapCounter");  // on the main thread: at once
    // One save came through the loop, one directly.
    EXPECT_EQ(counter->saveCount, 2);
    // The loop is a local, so the shared pointer to it is cleared before it goes.
    platform::RunLoop::setMain(nullptr);
}

}  // namespace
