// The progress and the achievements, the kept files a race reads, as a player's races find them
// (real processes of the built program, plistlib editing and reading the files):
// - a damaged entry in each whose repair cannot be saved (a file size limit, a read-only folder),
//   with the copy beside it or none, loses nothing: the race fails saying so, leaves both files
//   where and as they were, and a later race with room repairs them, every undamaged entry
//   keeping its value (and the damaged one its copy's, where the copy is);
// - a file nested deeper than the game reads, at any depth, in either format, is damage like any
//   other: the race ends well and the copy comes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/storage/profile_lock.h"
#include "platform/storage/property_list.h"
#include "support/nested_list.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string keptProgram() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

std::vector<std::string> keptRace(const fs::path& profile, int level) {
    return {keptProgram(), "--data-dir", profile.string(), "race", "--world", "1", "--level", std::to_string(level),
            "--touches", "hold"};
}

const char* const kKeptFiles[] = {"nometres.plist", "penguinachievements.plist"};

// The achievements' objects `o` and `achievement(id, needed)` of the file sys.argv[2].
const std::string kAchievements = R"(
import plistlib, sys
g = sys.argv[2]
q = plistlib.load(open(g, 'rb'))
o = q['$objects']
def achievement(id, needed):
    return [x for x in o if isinstance(x, dict) and 'achievementId' in x and o[x['achievementId'].data] == id
            and x['numberNecessaryToComplete'] == needed][0]
)";

// A profile of one race, then 3 stars on world 1's levels, best times 25 and 77 fish; three
// consecutive wins and two of the five multiplayer wins; each file's copy the same.
void seedKept(const fs::path& profile) {
    ASSERT_EQ(testsupport::runCommand(keptRace(profile, 1)).exitCode, 0);
    const auto r = testsupport::runPython(
        "import plistlib, sys, shutil\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\na = p[0]\n"
        "a[0:16] = [3] * 16\na[136:152] = [25.0] * 16\na[135][4] = 77\nplistlib.dump(p, open(f, 'wb'))\n" +
            kAchievements +
            "achievement('kAchivWinConsecutiveGames', 999999)['numberGotSoFar'] = 3\n"
            "achievement('kAchivMultiplayerWins', 5)['numberGotSoFar'] = 2\n"
            "plistlib.dump(q, open(g, 'wb'), fmt=plistlib.FMT_BINARY)\n"
            "shutil.copy(f, f + '.bak0')\nshutil.copy(g, g + '.bak0')\n",
        {(profile / "Documents" / kKeptFiles[0]).string(), (profile / "Documents" / kKeptFiles[1]).string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    fs::remove(platform::ProfileLock::fileIn(profile));
}

// What plistlib reads of the seeded entries (world 1 level 3, which the races race, left out):
// "STARS FISH TIME2 TIME1 OTHERTIMES WINS5 CONSECUTIVE".
std::string keptEntries(const fs::path& profile) {
    return testsupport::runPython(
               "import plistlib, sys\na = plistlib.load(open(sys.argv[1], 'rb'))[0]\n" + kAchievements +
                   "print(a[0:2] + a[3:16] == [3] * 15, a[135][4], a[137], a[136], a[139:152] == [25.0] * 13,"
                   " achievement('kAchivMultiplayerWins', 5)['numberGotSoFar'],"
                   " achievement('kAchivWinConsecutiveGames', 999999)['numberGotSoFar'])\n",
               {(profile / "Documents" / kKeptFiles[0]).string(), (profile / "Documents" / kKeptFiles[1]).string()})
        .output;
}

// Every file of the profile's documents folder named after a kept file, with its bytes.
std::map<std::string, std::string> keptFilesIn(const fs::path& profile) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(profile / "Documents"))
        for (const char* kept : kKeptFiles)
            if (entry.path().filename().string().starts_with(kept))
                files[entry.path().filename().string()] = testsupport::readFile(entry.path());
    return files;
}

// `argv` run in a mount namespace of its own after `prepare` (sh, the profile as $1).
testsupport::ProcessResult keptInMountNamespace(const std::string& prepare, const fs::path& profile,
                                            const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"unshare", "-m", "sh", "-c", prepare + "shift; exec \"$@\"", "sh", profile.string()};
    argv.insert(argv.end(), command.begin(), command.end());
    auto r = testsupport::runCommand(argv);
    if (r.exitCode == 1 && r.output.find("unshare failed") != std::string::npos) {
        argv.insert(argv.begin() + 1, "-r");  // without the right to make one as this user: in a user namespace
        r = testsupport::runCommand(argv);
    }
    return r;
}

}  // namespace

// Each kept file x {its save fails by a file size limit, by a read-only folder} x {copy beside it,
// none}, both files damaged at once (a best time a text, a multiplayer win count a text).
TEST(KeptSaves, ARepairThatCannotBeSavedLeavesTheDamagedFileToTheNextRun) {
    testsupport::TempDir seeded;
    seedKept(seeded.path());
    struct Failure {
        const char* what;
        std::string prepare;
    };
    const Failure failures[] = {
        {"a file size limit", "trap '' XFSZ; ulimit -f 1; "},
        {"a read-only folder", "mount --bind \"$1/Documents\" \"$1/Documents\" && mount -o remount,bind,ro \"$1/Documents\" && "},
    };
    for (const Failure& failure : failures)
        for (const bool copy : {true, false}) {
            SCOPED_TRACE(std::string(failure.what) + (copy ? ", beside the copy" : ", no copy"));
            testsupport::TempDir profile;
            fs::copy(seeded.path(), profile.path(), fs::copy_options::recursive);
            const auto damaged = testsupport::runPython(
                "import plistlib, sys, os\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\np[0][137] = '24.5'\n"
                "plistlib.dump(p, open(f, 'wb'))\n" + kAchievements +
                    "achievement('kAchivMultiplayerWins', 5)['numberGotSoFar'] = 'two'\n"
                    "plistlib.dump(q, open(g, 'wb'), fmt=plistlib.FMT_BINARY)\n"
                    "if sys.argv[3] == 'none':\n    os.remove(f + '.bak0')\n    os.remove(g + '.bak0')\n",
                {(profile / "Documents" / kKeptFiles[0]).string(), (profile / "Documents" / kKeptFiles[1]).string(),
                 copy ? "copy" : "none"});
            ASSERT_EQ(damaged.exitCode, 0) << damaged.output;
            const auto before = keptFilesIn(profile.path());

            const auto failed = keptInMountNamespace(failure.prepare, profile.path(), keptRace(profile.path(), 3));
            EXPECT_EQ(failed.exitCode, 1) << failed.output;
            EXPECT_NE(failed.output.find("vantoro race: what was repaired of the profile's damaged files could not be saved"),
                      std::string::npos)
                << failed.output;
            for (const char* file : kKeptFiles)
                EXPECT_NE(failed.output.find(std::string("What was repaired of ") + file + " could not be saved"),
                          std::string::npos)
                    << failed.output;
            EXPECT_EQ(keptFilesIn(profile.path()), before) << "nothing moved aside, nothing written";

            const auto later = testsupport::runCommand(keptRace(profile.path(), 3));
            EXPECT_EQ(later.exitCode, 0) << later.output;
            EXPECT_EQ(keptEntries(profile.path()), copy ? "True 77 25.0 25.0 True 2 3\n" : "True 77 60.0 25.0 True 0 3\n");
            for (const char* file : kKeptFiles)
                EXPECT_TRUE(fs::exists(profile / "Documents" / (std::string(file) + ".unreadable-1")))
                    << file << ": what was there is kept aside once repaired";
        }
}

// Each kept file x {XML, binary} x nested to {the depth the game reads, one more, 200000} beside
// its copy: the race ends well, the copy comes back, and every entry keeps the copy's value.
TEST(KeptSaves, AFileNestedAtAnyDepthIsDamageAndItsCopyComesBack) {
    testsupport::TempDir seeded;
    seedKept(seeded.path());
    const int limit = platform::kPropertyListDepthLimit;
    for (const char* form : {"xml", "binary"})
        for (const int depth : {limit, limit + 1, 200000}) {
            SCOPED_TRACE(std::string(form) + " nested " + std::to_string(depth));
            testsupport::TempDir profile;
            fs::copy(seeded.path(), profile.path(), fs::copy_options::recursive);
            for (const char* file : kKeptFiles)
                ASSERT_EQ(testsupport::runPython(testsupport::kWriteNestedList,
                                                 {(profile / "Documents" / file).string(), std::to_string(depth), form})
                              .exitCode,
                          0);
            const auto r = testsupport::runCommand(keptRace(profile.path(), 3));
            EXPECT_EQ(r.exitCode, 0) << r.output;
            for (const char* said : {"Your progress was damaged; the progress of your last good save has been brought back.",
                                     "Your achievements were damaged; what you had achieved by your last save has been "
                                     "brought back."})
                EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
            EXPECT_EQ(keptEntries(profile.path()), "True 77 25.0 25.0 True 2 3\n");
        }
}
