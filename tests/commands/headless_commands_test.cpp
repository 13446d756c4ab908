// The headless commands as a player runs them (real processes of the built program, each on a
// profile of its own): two races on one profile at once keep both levels' stars; a race on a
// profile in use waits, then refuses, or works on a copy when told; a lock left by a killed
// process never blocks; a race leaves what the profile keeps about calendar days alone; a save
// that fails (a full disk, a read-only profile, a file size limit) is an error, never a
// "finished" with status 0, and one where not even the log can be written stays quiet; a damaged
// progress file gives back the stars of its last good save; output paths are treated as standard
// tools treat them; idle clients of the link socket hold no one; and bad input is refused with a
// clear message.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/services/link_socket.h"
#include "platform/storage/profile_lock.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// `vantoro --data-dir PROFILE race --world W --level L --touches hold EXTRA...`
std::vector<std::string> race(const fs::path& profile, int world, int level, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {program(), "--data-dir", profile.string(), "race", "--world", std::to_string(world),
                                     "--level", std::to_string(level), "--touches", "hold"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

// The JSON line of a race's output.
std::optional<platform::Json> resultOf(const std::string& output) {
    const size_t start = output.find("{\"");
    if (start == std::string::npos) return std::nullopt;
    return platform::parseJson(output.substr(start, output.find('\n', start) - start));
}

// The stars of world 1's levels in a profile's progress file, read by plistlib: "s1 s2 ..." .
std::string starsOfWorld1(const fs::path& profile) {
    return testsupport::runPython(
               "import plistlib,sys\n"
               "print(*plistlib.load(open(sys.argv[1],'rb'))[0][0:8])\n",
               {(profile / "Documents" / "nometres.plist").string()})
        .output;
}

// A process started in the background, its output kept in a file; killed if still running at
// the end.
class Background {
public:
    Background(const std::vector<std::string>& arguments, const fs::path& output) : output_(output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() { killNow(); }
    // Kills it with no chance to clean up, and waits for it.
    void killNow() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    // Whether it has ended (its status then waits for wait()).
    bool done() {
        if (pid_ <= 0 || ended_) return true;
        ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
        return ended_;
    }
    // Waits for the end: the exit status, and the output.
    testsupport::ProcessResult wait() {
        testsupport::ProcessResult r;
        if (pid_ > 0 && !ended_) ended_ = waitpid(pid_, &status_, 0) == pid_;
        if (ended_) r.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        pid_ = -1;
        r.output = testsupport::readFile(output_);
        return r;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    fs::path output_;
};

TEST(HeadlessCommands, TwoRacesOnOneProfileAtOnceKeepBothLevelsStars) {
    testsupport::TempDir profile, scratch;
    // Both start at once; the second waits for the first, then races on its saved progress.
    Background first(race(profile.path(), 1, 1, {"--profile-wait", "600"}), scratch / "first.txt");
    Background second(race(profile.path(), 1, 2, {"--profile-wait", "600"}), scratch / "second.txt");
    const auto a = first.wait(), b = second.wait();
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    const auto one = resultOf(a.output), two = resultOf(b.output);
    ASSERT_TRUE(one && two) << a.output << b.output;
    ASSERT_EQ(one->value("result", ""), "finished");
    ASSERT_EQ(two->value("result", ""), "finished");
    EXPECT_EQ(starsOfWorld1(profile.path()), std::to_string(one->value("stars", -1)) + " " +
                                                 std::to_string(two->value("stars", -1)) + " 0 0 0 0 0 0\n");
}

TEST(HeadlessCommands, ARaceOnAProfileInUseWaitsThenRefusesOrRacesOnACopy) {
    testsupport::TempDir profile, scratch;
    platform::ProfileLock::Outcome outcome;
    auto held = platform::ProfileLock::tryAcquire(profile.path(), &outcome);  // "another vantoro": this test
    ASSERT_NE(held, nullptr);

    auto refused = testsupport::runCommand(race(profile.path(), 1, 1, {"--profile-wait", "0.3"}));
    EXPECT_EQ(refused.exitCode, 75) << refused.output;
    EXPECT_NE(refused.output.find("vantoro race: the profile " + profile.path().string() +
                                  " is in use by another vantoro (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("--profile-copy"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(profile / "Documents" / "nometres.plist"));

    // On a copy: it races at once and keeps nothing, in the profile or in the temporary folder.
    setenv("TMPDIR", scratch.path().c_str(), 1);
    auto copied = testsupport::runCommand(race(profile.path(), 1, 1, {"--profile-copy"}));
    unsetenv("TMPDIR");
    EXPECT_EQ(copied.exitCode, 0) << copied.output;
    ASSERT_TRUE(resultOf(copied.output)) << copied.output;
    EXPECT_FALSE(fs::exists(profile / "Documents" / "nometres.plist"));
    EXPECT_TRUE(fs::is_empty(scratch.path()));

    // Let go while a race waits: it races then.
    Background waiting(race(profile.path(), 1, 1, {"--profile-wait", "600"}), scratch / "waiting.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.reset();
    const auto raced = waiting.wait();
    EXPECT_EQ(raced.exitCode, 0) << raced.output;
    EXPECT_TRUE(fs::exists(profile / "Documents" / "nometres.plist"));
}

TEST(HeadlessCommands, ALockLeftByAKilledProcessNeverBlocks) {
    testsupport::TempDir profile, scratch;
    // A race killed in the middle of its run, with no chance to let go of the profile.
    Background killed(race(profile.path(), 1, 1, {"--fps", "1000"}), scratch / "killed.txt");
    testsupport::waitUntil([&] { return fs::exists(platform::ProfileLock::fileIn(profile.path())); });
    ASSERT_TRUE(fs::exists(platform::ProfileLock::fileIn(profile.path())));
    killed.killNow();
    auto raced = testsupport::runCommand(race(profile.path(), 1, 1, {"--profile-wait", "0"}));
    EXPECT_EQ(raced.exitCode, 0) << raced.output;
}

// A profile whose player played yesterday (the real calendar's) on a streak, with reminders of
// their own scheduled: a headless race (on virtual time from 2013) changes none of it, schedules
// no reminders of its own and keeps no date of its virtual clock.
TEST(HeadlessCommands, AHeadlessRaceLeavesWhatTheProfileKeepsAboutCalendarDaysAlone) {
    testsupport::TempDir profile;
    auto first = testsupport::runCommand(race(profile.path(), 1, 1));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_FALSE(fs::exists(profile / "Library" / "notifications.json")) << "a race schedules no reminders";
    const fs::path progress = profile / "Documents" / "nometres.plist";
    const fs::path reminders = profile / "Library" / "notifications.json";
    // Yesterday, by the computer's own calendar, on a streak of 4, with 7 fish.
    auto edited = testsupport::runPython(
        "import plistlib,sys,datetime,json\n"
        "p=plistlib.load(open(sys.argv[1],'rb'))\n"
        "y=datetime.date.today()-datetime.timedelta(days=1)\n"
        "p[0][265]=y.day; p[0][266]=y.month; p[0][267]=4; p[0][135][4]=7\n"
        "plistlib.dump(p, open(sys.argv[1],'wb'), fmt=plistlib.FMT_XML)\n"
        "json.dump({'notifications':[{'alertBody':'mine','alertAction':'Play','fireDate':9e8,'badgeNumber':1,"
        "'userInfo':{}}]}, open(sys.argv[2],'w'))\n",
        {progress.string(), reminders.string()});
    ASSERT_EQ(edited.exitCode, 0) << edited.output;
    const std::string remindersBefore = testsupport::readFile(reminders);

    auto raced = testsupport::runCommand(race(profile.path(), 1, 2));
    ASSERT_EQ(raced.exitCode, 0) << raced.output;
    auto kept = testsupport::runPython(
        "import plistlib,sys,datetime,os\n"
        "p=plistlib.load(open(sys.argv[1],'rb'))\n"
        "y=datetime.date.today()-datetime.timedelta(days=1)\n"
        "print(p[0][265]==y.day, p[0][266]==y.month, p[0][267], p[0][135][4])\n"
        "d=plistlib.load(open(sys.argv[2],'rb')) if os.path.exists(sys.argv[2]) else {}\n"
        "old=datetime.datetime.now()-datetime.timedelta(days=2)\n"
        "print(sorted(k for k,v in d.items() if isinstance(v, datetime.datetime) and v < old))\n",
        {progress.string(), (profile / "Library" / "Preferences" / "com.kivora.vantoro.plist").string()});
    EXPECT_EQ(kept.output, "True True 4 7\n[]\n");
    EXPECT_EQ(testsupport::readFile(reminders), remindersBefore);
}

// A command run and what it must answer: its exit status, and a message in its output ("" for
// none).
struct CommandCase {
    const char* what;
    std::vector<std::string> argv;
    int status;
    std::string message;
};

// Runs each case and checks its status and message; their outputs, in order.
std::vector<std::string> runEach(const std::vector<CommandCase>& cases) {
    std::vector<std::string> outputs;
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = testsupport::runCommand(c.argv);
        EXPECT_EQ(r.exitCode, c.status) << r.output;
        if (!c.message.empty()) EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        outputs.push_back(r.output);
    }
    return outputs;
}

// What the failures of a headless command look like: a message on standard error and a non-zero
// status, whatever failed.
TEST(HeadlessCommands, BadInputIsRefusedWithAClearMessage) {
    testsupport::TempDir profile, files, unused;
    testsupport::writeFile(files / "settings.json", R"({"fileServerURL": 8080})");
    testsupport::writeFile(files / "huge.json", R"({"cloudResendFirstPauseSeconds": 1e400})");
    testsupport::writeFile(files / "pause.json", R"({"cloudResendLongestPauseSeconds": -5})");
    // A run file of 1200 frames that are not numbers.
    testsupport::writeFile(files / "nan.run", std::string(1200 * 24, '\xff'));
    const std::vector<CommandCase> cases = {
        {"a folder as the touch script",
         {program(), "--data-dir", profile.path().string(), "race", "--world", "1", "--level", "1", "--touches",
          files.path().string()},
         2, "cannot read the touch script " + files.path().string() + " (it must be a file)"},
        {"a setting of the wrong kind",
         {program(), "--data-dir", profile.path().string(), "--settings", (files / "settings.json").string(), "race",
          "--world", "1", "--level", "1"},
         2, "\"fileServerURL\" must be text, not a number"},
        {"a setting out of range",
         {program(), "--data-dir", profile.path().string(), "--settings", (files / "huge.json").string(), "race",
          "--world", "1", "--level", "1"},
         2, "vantoro: cannot use the settings file: " + (files / "huge.json").string() +
                ": \"cloudResendFirstPauseSeconds\" holds the number 1e400, which is out of range"},
        {"a negative pause",
         {program(), "--data-dir", profile.path().string(), "--settings", (files / "pause.json").string(), "race",
          "--world", "1", "--level", "1"},
         2, "\"cloudResendLongestPauseSeconds\" must be more than 0 seconds, not -5"},
        {"a ghost run of no numbers",
         {program(), "--data-dir", profile.path().string(), "race", "--world", "1", "--level", "1", "--ghost",
          (files / "nan.run").string(), "--ghost-time", "30"},
         2, "frame 1 holds a value that is not a number"},
        {"a stray word", {program(), "--data-dir", profile.path().string(), "race", "--world", "1", "--level", "1", "extra"},
         2, "vantoro race: unexpected argument extra"},
        {"a shot after the race's end",
         {program(), "--data-dir", profile.path().string(), "shot", "--world", "1", "--level", "1", "--touches", "hold",
          "--time", "2000", "--out", (files / "late.png").string()},
         1, "before --time 2000: no frame to save"},
        // No game runs with the profile: the link is checked before any game starts.
        {"a link that is no game link", {program(), "--data-dir", unused.path().string(), "open", "javascript:alert(1)"},
         1, "vantoro open: the game takes no such link: it is not a game link (a game link is "
            "vantoro://newgame?id=ID&name=NAME); the game was not started"},
    };
    for (const std::string& output : runEach(cases)) EXPECT_FALSE(resultOf(output)) << output;
    EXPECT_FALSE(fs::exists(files / "late.png"));
    EXPECT_FALSE(fs::exists(unused / "Documents" / "nometres.plist")) << "no game started";
}

// A game link whose name would break its line in the game's alerts (a line or paragraph
// separator, NEL, a line feed or carriage return; in the middle, at either end, alone) is refused
// by `vantoro open` before any game starts, as a link with any other control is. (SDL's dummy
// video driver opens no window: a game that did start would end at once, saying so.)
TEST(HeadlessCommands, VantoroOpenRefusesAGameLinkWhoseNameBreaksItsLine) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const std::pair<const char*, const char*> names[] = {
        {"a line separator", "Ana%E2%80%A8Bo"},      {"a leading line separator", "%E2%80%A8Ana"},
        {"a trailing line separator", "Ana%E2%80%A8"}, {"only a line separator", "%E2%80%A8"},
        {"a paragraph separator", "Ana%E2%80%A9Bo"}, {"a leading paragraph separator", "%E2%80%A9Ana"},
        {"a trailing paragraph separator", "Ana%E2%80%A9"}, {"only a paragraph separator", "%E2%80%A9"},
        {"NEL", "Ana%C2%85Bo"},                      {"a line feed", "Ana%0ABo"},
        {"a trailing carriage return", "Ana%0D"},
    };
    for (const auto& [what, name] : names) {
        SCOPED_TRACE(what);
        testsupport::TempDir unused;
        const auto r = testsupport::runCommand(
            {program(), "--data-dir", unused.path().string(), "open", std::string("vantoro://newgame?id=1&name=") + name});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("vantoro open: the game takes no such link"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Cannot open the game window"), std::string::npos) << "a game started: " << r.output;
    }
    unsetenv("SDL_VIDEODRIVER");
}

TEST(HeadlessCommands, AMultiplayerRaceClaimsNoStars) {
    testsupport::TempDir profile, files;
    auto r = testsupport::runCommand(race(profile.path(), 1, 1, {"--record", (files / "run").string()}));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto result = resultOf(r.output);
    ASSERT_TRUE(result) << r.output;
    EXPECT_EQ(result->value("result", ""), "finished");
    EXPECT_FALSE(result->contains("stars")) << r.output;
    EXPECT_EQ(fs::file_size(files / "run"), 1200u * 24u);
}

// Runs `script` (sh) in a mount namespace of its own, where it may mount a small file system.
testsupport::ProcessResult inMountNamespace(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"unshare", "-m", "sh", "-c", script, "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = testsupport::runCommand(argv);
    if (r.exitCode == 1 && r.output.find("unshare failed") != std::string::npos) {
        // Without the right to make one as this user: in a user namespace of its own.
        argv.insert(argv.begin() + 1, "-r");
        r = testsupport::runCommand(argv);
    }
    return r;
}

// A race whose progress cannot be saved fails with a message and a non-zero status, however the
// save failed: a full disk, a read-only profile, a file size limit (which used to kill it).
TEST(HeadlessCommands, ARaceWhoseProgressCannotBeSavedFailsWithAMessage) {
    testsupport::TempDir seed, mountPoint;
    // A profile that raced once, as a player's would be.
    ASSERT_EQ(testsupport::runCommand(race(seed.path(), 1, 1)).exitCode, 0);
    const std::string raceThere = "exec \"$3\" --data-dir \"$2\" race --world 1 --level 2 --touches hold";
    struct Case {
        const char* what;
        std::string prepare;  // run before the race, in the mount namespace
    };
    const Case cases[] = {
        {"a full disk",
         "mount -t tmpfs -o size=4m tmpfs \"$2\" && cp -a \"$1\"/. \"$2\"/ && "
         "(dd if=/dev/zero of=\"$2/filler\" bs=4k 2>/dev/null; true) && "},
        {"a read-only profile", "mount -t tmpfs tmpfs \"$2\" && cp -a \"$1\"/. \"$2\"/ && mount -o remount,ro \"$2\" && "},
        {"a file size limit", "cp -a \"$1\"/. \"$2\"/ && ulimit -f 4 && "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(mountPoint.path())) fs::remove_all(entry.path());
        auto r = inMountNamespace(c.prepare + raceThere, {seed.path().string(), mountPoint.path().string(), program()});
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("vantoro race: the race could not be saved in the profile " + mountPoint.path().string()),
                  std::string::npos)
            << r.output;
        if (std::string(c.what) != "a read-only profile") continue;
        // Where not even the log can be written, the command says so once and stays quiet: the
        // only other line is its verdict.
        std::vector<std::string> said;
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("{\"", 0) != 0) said.push_back(line);
        const fs::path log = mountPoint / "Library" / "Logs" / "vantoro.log";
        EXPECT_EQ(said, (std::vector<std::string>{
                            "vantoro: cannot write the log " + log.string() + "; the game's console lines are not kept",
                            "vantoro race: the race could not be saved in the profile " + mountPoint.path().string()}))
            << r.output;
    }
}

// A shot on a read-only profile: its picture is its product, written all the same; the race it
// could not save is one warning line, and the status is 0.
TEST(HeadlessCommands, AShotOnAProfileThatCannotBeSavedGivesItsPictureWithAWarning) {
    testsupport::TempDir seed, mountPoint, files;
    ASSERT_EQ(testsupport::runCommand(race(seed.path(), 1, 1)).exitCode, 0);
    const fs::path picture = files / "frame.png";
    auto r = inMountNamespace("mount -t tmpfs tmpfs \"$2\" && cp -a \"$1\"/. \"$2\"/ && mount -o remount,ro \"$2\" && "
                              "exec \"$3\" --data-dir \"$2\" shot --world 1 --level 2 --touches hold --time 1 --out \"$4\"",
                              {seed.path().string(), mountPoint.path().string(), program(), picture.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(testsupport::readFile(picture).substr(0, 4), "\x89PNG");
    std::vector<std::string> said;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) said.push_back(line);
    const fs::path log = mountPoint / "Library" / "Logs" / "vantoro.log";
    EXPECT_EQ(said, (std::vector<std::string>{
                        "vantoro: cannot write the log " + log.string() + "; the game's console lines are not kept",
                        "vantoro shot: warning: the race could not be saved in the profile " +
                            mountPoint.path().string() + " (the picture is written)"}))
        << r.output;
}

// A progress file garbled, emptied, replaced by a folder, cut short or deleted: the race brings
// back the stars of the last good save (the copy written beside the file at every save), keeps
// what was there aside, and says so on standard error.
TEST(HeadlessCommands, ADamagedProgressFileGivesBackTheStarsOfItsLastGoodSaveAndSaysSo) {
    testsupport::TempDir seed;
    ASSERT_EQ(testsupport::runCommand(race(seed.path(), 1, 1)).exitCode, 0);
    ASSERT_EQ(testsupport::runCommand(race(seed.path(), 1, 2)).exitCode, 0);
    std::istringstream saved(starsOfWorld1(seed.path()));
    int first = 0, second = 0;
    ASSERT_TRUE(saved >> first >> second);
    ASSERT_GT(first + second, 0);
    // Cuts the file's list short with plistlib, as `python` says.
    const auto cut = [](const fs::path& f, const char* python) {
        ASSERT_EQ(testsupport::runPython(std::string("import plistlib, sys\nf = sys.argv[1]\n") + python, {f.string()})
                      .exitCode,
                  0);
    };
    const std::string damaged = "Your progress was damaged; the progress of your last good save has been brought back.";
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> damage;
        std::string said;
        bool keptAside;
    };
    const Case cases[] = {
        {"garbled", [](const fs::path& f) { testsupport::writeFile(f, "<?xml version=\"1.0\"?><plist><array><integer>1"); },
         damaged, true},
        {"emptied", [](const fs::path& f) { testsupport::writeFile(f, ""); }, damaged, true},
        {"replaced by a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f / "inside");
         },
         damaged, true},
        {"one short inner array", [&](const fs::path& f) { cut(f, "plistlib.dump([[3, 3]], open(f, 'wb'))"); }, damaged, true},
        {"cut to 10 entries",
         [&](const fs::path& f) {
             cut(f, "a = plistlib.load(open(f, 'rb')); a[0] = a[0][:10]; plistlib.dump(a, open(f, 'wb'))");
         },
         damaged, true},
        {"deleted", [](const fs::path& f) { fs::remove(f); },
         "Your progress was missing; the progress of your last good save has been brought back.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir profile;
        fs::copy(seed.path(), profile.path(), fs::copy_options::recursive);
        fs::remove(platform::ProfileLock::fileIn(profile.path()));
        c.damage(profile / "Documents" / "nometres.plist");
        auto r = testsupport::runCommand(race(profile.path(), 1, 3));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        const auto third = resultOf(r.output);
        ASSERT_TRUE(third) << r.output;
        EXPECT_EQ(starsOfWorld1(profile.path()), std::to_string(first) + " " + std::to_string(second) + " " +
                                                      std::to_string(third->value("stars", -1)) + " 0 0 0 0 0\n");
        EXPECT_EQ(fs::exists(profile / "Documents" / "nometres.plist.unreadable-1"), c.keptAside);
    }
}

// A progress list that is not this game's whole list beside the copy this game writes: one that
// names version 46 (or a later one) but holds fewer than the 271 entries it writes, one of 134
// entries (no version), and one that names an older version, whatever its length (only this
// game writes the copy, and only with version 46's whole list). The race brings back the last
// good save (stars and best times of worlds 3 and 5 to 8, the shop) in the file and, after its
// save, in the copy; it keeps what was there aside and says so. A whole list, also of a later
// version, is read as it is. An older version's list without a copy is an older game's and is
// upgraded as it always was, silently; the race's save leaves the copy unwritten, and the next
// race, which reads the upgraded list whole, writes it.
TEST(HeadlessCommands, AProgressListShorterThanItsVersionWritesComesBackFromItsCopy) {
    testsupport::TempDir seed;
    ASSERT_EQ(testsupport::runCommand(race(seed.path(), 1, 1)).exitCode, 0);
    // Changes the list `a` of a progress file with plistlib as `python` says (with the words
    // `more` in sys.argv[2:]) and writes it back.
    const auto edit = [](const fs::path& file, const std::string& python, std::vector<std::string> more = {}) {
        more.insert(more.begin(), file.string());
        return testsupport::runPython("import plistlib, sys\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\n"
                                      "a = p[0]\n" + python + "p[0] = a\nplistlib.dump(p, open(f, 'wb'))\n",
                                      more)
            .exitCode;
    };
    // The player's last good save, in the file and its copy: stars in worlds 3 and 5 to 8, the
    // best times of worlds 5 to 8, nine fish, a streak of 4 days to 15 May and the later flags.
    const fs::path seedFile = seed / "Documents" / "nometres.plist";
    ASSERT_EQ(edit(seedFile, "a[16:24] = [2] * 8\n"
                             "a[169:201] = [3] * 32\n"
                             "a[201:233] = [True] * 32\n"
                             "a[233:265] = [42.5] * 32\n"
                             "a[135][4] = 9\n"
                             "a[265:271] = [15, 5, 4, True, 5, True]\n"),
              0);
    fs::copy_file(seedFile, seedFile.string() + ".bak0", fs::copy_options::overwrite_existing);
    // A line for each of the file and its copy ("none" when there is none), read by plistlib:
    // entries, version, stars of world 3, of worlds 5 to 8, the best times of world 1's first
    // level and of world 5's and world 8's last, fish; with `tail`, entries 265 to 270.
    const auto state = [](const fs::path& file, bool tail = false) {
        return testsupport::runPython(std::string("import os, plistlib, sys\n"
                                                  "for f in sys.argv[1:]:\n"
                                                  "  if not os.path.exists(f):\n"
                                                  "    print('none')\n"
                                                  "    continue\n"
                                                  "  a = plistlib.load(open(f, 'rb'))[0]\n") +
                                          (tail ? "  print(a[265:271])\n"
                                                : "  print(len(a), a[134], sum(a[16:24]), sum(a[169:201]), a[136], "
                                                  "a[240], a[264], a[135][4])\n"),
                                      {file.string(), file.string() + ".bak0"})
            .output;
    };
    const std::string good = state(seedFile), goodTail = state(seedFile, true);
    const std::string seedTime =
        testsupport::runPython("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))[0][136], end='')",
                               {seedFile.string()})
            .output;
    ASSERT_EQ(good, "271 46 16 96 " + seedTime + " 42.5 42.5 9\n271 46 16 96 " + seedTime + " 42.5 42.5 9\n");
    const std::string damaged = "Your progress was damaged; the progress of your last good save has been brought back.";
    struct Case {
        int entries, version;
        bool copy;          // the copy of the last good save is left beside the list
        std::string said;   // on standard error; empty: nothing about the progress
        std::string after;  // state() after the race, of the file and its copy; empty: the good save's
    };
    // Upgraded without a copy (the race's save leaves the copy unwritten). Version 19, of 169
    // entries: worlds 3 and 5 to 8 reset, level 1's best time kept, 3 fish more. Version 45, of
    // 169 (a length an older version wrote; no version wrote 200): worlds 5 to 8 reset. No version, 134 entries: the best times and the shop reset too
    // (3 fish, and 3 more).
    const std::string from19 = "271 46 0 0 " + seedTime + " 60.0 60.0 12\n";
    const std::string from45 = "271 46 16 0 " + seedTime + " 60.0 60.0 12\n";
    const std::string fromNone = "271 46 0 0 60.0 60.0 60.0 6\n";
    const Case cases[] = {
        {134, 46, true, damaged, ""},   {135, 46, true, damaged, ""}, {136, 46, true, damaged, ""},
        {230, 46, true, damaged, ""},   {264, 46, true, damaged, ""}, {265, 46, true, damaged, ""},
        {270, 46, true, damaged, ""},   {133, 46, true, damaged, ""}, {10, 46, true, damaged, ""},
        {264, 47, true, damaged, ""},   {271, 46, true, "", ""},      {271, 47, true, "", ""},
        // An older version's list beside the copy: never this game's.
        {200, 45, true, damaged, ""},   {200, 44, true, damaged, ""}, {135, 45, true, damaged, ""},
        {264, 44, true, damaged, ""},   {169, 19, true, damaged, ""}, {271, 45, true, damaged, ""},
        // As old versions left it, without a copy.
        {169, 19, false, "", from19 + "none\n"},
        {169, 45, false, "", from45 + "none\n"},
        {134, 0, false, "", fromNone + "none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, version " + std::to_string(c.version) +
                     (c.copy ? "" : ", no copy"));
        testsupport::TempDir profile;
        fs::copy(seed.path(), profile.path(), fs::copy_options::recursive);
        fs::remove(platform::ProfileLock::fileIn(profile.path()));
        const fs::path file = profile / "Documents" / "nometres.plist";
        ASSERT_EQ(edit(file, "a[134] = int(sys.argv[3])\na = a[:int(sys.argv[2])]\n",
                       {std::to_string(c.entries), std::to_string(c.version)}),
                  0);
        if (!c.copy) fs::remove(file.string() + ".bak0");
        auto r = testsupport::runCommand(race(profile.path(), 1, 2));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (c.said.empty()) EXPECT_EQ(r.output.find("Your progress"), std::string::npos) << r.output;
        else EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        EXPECT_EQ(fs::exists(profile / "Documents" / "nometres.plist.unreadable-1"), !c.said.empty());
        EXPECT_EQ(state(file), c.after.empty() ? good : c.after);
        if (c.after.empty()) EXPECT_EQ(state(file, true), goodTail);
        if (c.copy) continue;
        // The next race reads the upgraded list whole, and its save writes the copy.
        r = testsupport::runCommand(race(profile.path(), 1, 2));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string twice = state(file);
        EXPECT_EQ(twice.substr(twice.find('\n') + 1), twice.substr(0, twice.find('\n') + 1));
    }
}

// One damaged entry with no copy beside it costs that entry alone, in a race run as a player runs
// it: world 1 level 2's best time a text in the progress (48 stars and 77 fish beside it), the
// count of "Win 5 games on multiplayer." a text in the achievements (three consecutive wins
// beside it). The race says which entry went back to its default; every other entry keeps its
// value; what was read is in the file's place after the race, as plistlib reads it, the damaged
// file kept aside and no copy written by the race's saves.
TEST(HeadlessCommands, OneDamagedEntryWithoutACopyCostsThatEntryAlone) {
    testsupport::TempDir profile;
    ASSERT_EQ(testsupport::runCommand(race(profile.path(), 1, 1)).exitCode, 0);
    const fs::path progress = profile / "Documents" / "nometres.plist";
    const fs::path achievements = profile / "Documents" / "penguinachievements.plist";
    ASSERT_EQ(testsupport::runPython("import plistlib, sys\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\n"
                                     "a = p[0]\na[0:16] = [3] * 16\na[136:152] = [25.0] * 16\na[135][4] = 77\n"
                                     "a[137] = '24.5'\nplistlib.dump(p, open(f, 'wb'))\n",
                                     {progress.string()})
                  .exitCode,
              0);
    // The achievements' objects `o` and `achievement(id, needed)`, the one of that id and count.
    const std::string objects = R"(
import plistlib, sys
f = sys.argv[1]
p = plistlib.load(open(f, 'rb'))
o = p['$objects']
def achievement(id, needed):
    return [x for x in o if isinstance(x, dict) and 'achievementId' in x and o[x['achievementId'].data] == id
            and x['numberNecessaryToComplete'] == needed][0]
)";
    ASSERT_EQ(testsupport::runPython(objects + "achievement('kAchivWinConsecutiveGames', 999999)['numberGotSoFar'] = 3\n"
                                               "achievement('kAchivMultiplayerWins', 5)['numberGotSoFar'] = 'three'\n"
                                               "plistlib.dump(p, open(f, 'wb'), fmt=plistlib.FMT_BINARY)\n",
                                     {achievements.string()})
                  .exitCode,
              0);
    for (const fs::path& file : {progress, achievements}) fs::remove(file.string() + ".bak0");

    const auto r = testsupport::runCommand(race(profile.path(), 1, 3));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Your progress was damaged and no good copy was left: world 1 level 2's best time went back "
                            "to its default; everything else was kept."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Your achievements were damaged and no good copy was left: the count of \"Win 5 games on "
                            "multiplayer.\" went back to its default; everything else was kept."),
              std::string::npos)
        << r.output;
    // Stars of every level but the one raced, fish, best times: level 2's back to 60, the others kept.
    const auto saved = testsupport::runPython(
        "import plistlib, sys\na = plistlib.load(open(sys.argv[1], 'rb'))[0]\n"
        "print(a[0:2] + a[3:16], a[135][4], a[136], a[137], a[139:152] == [25.0] * 13)\n",
        {progress.string()});
    EXPECT_EQ(saved.output, "[3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3] 77 25.0 60.0 True\n") << saved.output;
    const auto counts = testsupport::runPython(objects + "print(achievement('kAchivWinConsecutiveGames', 999999)['numberGotSoFar'],"
                                                         " achievement('kAchivMultiplayerWins', 5)['numberGotSoFar'])\n",
                                               {achievements.string()});
    EXPECT_EQ(counts.output, "3 0\n") << counts.output;
    for (const fs::path& file : {progress, achievements}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(fs::exists(file.string() + ".unreadable-1")) << "what was there is kept aside";
        EXPECT_FALSE(fs::exists(file.string() + ".bak0")) << "no copy of what was repaired";
    }
}

// An entry is whole only when it is of its kind exactly and written as the format writes it, in
// races run as a player runs them, each on a profile of a first race with world 1 level 2's best
// time 25.5 and 77 fish (plistlib edits the files and reads what the race left): a boolean in
// that best time beside the good copy (the copy comes back, in the file and in the copy alike);
// the time written "25,5", no copy (it goes back to 60, the fish kept); file and copy damaged in
// different best times (each comes back from the other); the file grown to 4 GiB beside the
// good copy (refused unread, the copy comes back); a reference in the achievements' group
// list that leads past the archive's objects, no copy (that group goes back to a new table's,
// the other groups keep their counts).
TEST(HeadlessCommands, EachDamagedEntryIsThatEntrysAloneWhateverItsDamage) {
    testsupport::TempDir seed;
    ASSERT_EQ(testsupport::runCommand(race(seed.path(), 1, 1)).exitCode, 0);
    const std::string prepare = "import plistlib, sys, shutil\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\n"
                                "a = p[0]\na[135][4] = 77\na[137] = 25.5\na[138] = 26.5\n"
                                "plistlib.dump(p, open(f, 'wb'))\nshutil.copy(f, f + '.bak0')\n";
    const std::string achievementsBase = R"(
import plistlib, sys
f = sys.argv[1]
p = plistlib.load(open(f, 'rb'))
o = p['$objects']
def achievement(id):
    return [x for x in o if isinstance(x, dict) and 'achievementId' in x and o[x['achievementId'].data] == id][0]
)";
    ASSERT_EQ(testsupport::runPython(prepare, {(seed / "Documents" / "nometres.plist").string()}).exitCode, 0);
    ASSERT_EQ(testsupport::runPython(achievementsBase + "achievement('kAchivWinConsecutiveGames')['numberGotSoFar'] = 3\n"
                                                        "plistlib.dump(p, open(f, 'wb'), fmt=plistlib.FMT_BINARY)\n"
                                                        "import shutil\nshutil.copy(f, f + '.bak0')\n",
                                     {(seed / "Documents" / "penguinachievements.plist").string()})
                  .exitCode,
              0);
    struct Case {
        const char* name;
        const char* file;    // the file the script damages (its copy beside it as f + '.bak0')
        std::string script;  // run with the file's path
        const char* said;
        std::string after;   // what plistlib prints of the progress, then of the achievements' count
    };
    const std::string load = "import plistlib, sys\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\na = p[0]\n";
    const std::string dump = "plistlib.dump(p, open(f, 'wb'))\n";
    const std::vector<Case> cases{
        {"a boolean for a best time, beside the good copy", "nometres.plist", load + "a[137] = True\n" + dump,
         "Your progress was damaged; the progress of your last good save has been brought back.", "25.5 26.5 77 3"},
        {"a best time written 25,5, no copy", "nometres.plist",
         "import sys, os\nf = sys.argv[1]\nos.remove(f + '.bak0')\nb = open(f, 'rb').read()\n"
         "assert b.count(b'<real>25.5</real>') == 1\nopen(f, 'wb').write(b.replace(b'<real>25.5</real>', b'<real>25,5</real>'))\n",
         "world 1 level 2's best time went back to its default; everything else was kept.", "60.0 26.5 77 3"},
        {"file and copy damaged in different best times", "nometres.plist",
         load + "a[137] = 'x'\n" + dump + "p = plistlib.load(open(f + '.bak0', 'rb'))\np[0][138] = 'y'\n" +
             "plistlib.dump(p, open(f + '.bak0', 'wb'))\n",
         "world 1 level 2's best time came back from the copy; everything else was kept.", "25.5 26.5 77 3"},
        {"a progress file of 4 GiB (sparse), beside the good copy", "nometres.plist",
         "import os, sys\nos.truncate(sys.argv[1], 4 << 30)\n",
         "Your progress was damaged; the progress of your last good save has been brought back.", "25.5 26.5 77 3"},
        {"a group reference past the objects, no copy", "penguinachievements.plist",
         "import plistlib, sys, os\nf = sys.argv[1]\nos.remove(f + '.bak0')\np = plistlib.load(open(f, 'rb'))\n"
         "o = p['$objects']\nroot = o[p['$top']['root'].data]\n"
         "listed = dict(zip([o[k.data] for k in root['NS.keys']], root['NS.objects']))\n"
         "groups = o[listed['allAchievementsGroups'].data]['NS.objects']\n"
         "def ids(g):\n    return [o[o[x.data]['achievementId'].data] for x in o[o[g.data]['achievementsList'].data]['NS.objects']]\n"
         "i = [k for k, g in enumerate(groups) if 'kAchivWinConsecutiveGames' not in ids(g)][-1]\n"
         "groups[i] = plistlib.UID(len(o) + 5)\nplistlib.dump(p, open(f, 'wb'), fmt=plistlib.FMT_BINARY)\n",
         "went back to its default; everything else was kept.", "25.5 26.5 77 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir profile;
        fs::copy(seed.path(), profile.path(), fs::copy_options::recursive);
        fs::remove(platform::ProfileLock::fileIn(profile.path()));
        const fs::path file = profile / "Documents" / c.file;
        const auto damaged = testsupport::runPython(c.script, {file.string()});
        ASSERT_EQ(damaged.exitCode, 0) << damaged.output;
        const auto r = testsupport::runCommand(race(profile.path(), 1, 1));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        const auto read = testsupport::runPython(
            load + "b = [plistlib.load(open(g, 'rb'))[0] for g in [f] + ([f + '.bak0'] if sys.argv[3] == 'copy' else [])]\n" +
                achievementsBase.substr(achievementsBase.find("f = sys.argv[1]")).replace(0, 15, "f = sys.argv[2]") +
                "print(a[137], a[138], a[135][4], achievement('kAchivWinConsecutiveGames')['numberGotSoFar'])\n"
                "assert all(x[137] == a[137] for x in b)\n",
            {(profile / "Documents" / "nometres.plist").string(), (profile / "Documents" / "penguinachievements.plist").string(),
             c.said[0] == 'Y' ? "copy" : "none"});
        EXPECT_EQ(read.output, c.after + "\n") << read.output;
    }
}

// Output paths as standard tools treat them: written through a symbolic link to its file, never
// over something that is not a regular file, never into a folder that is not there.
TEST(HeadlessCommands, OutputPathsFollowLinksAndRefuseWhatIsNotARegularFileOrAMissingFolder) {
    testsupport::TempDir profile, files;
    fs::create_directories(files / "pictures");
    fs::create_symlink("pictures/frame.png", files / "frame-link.png");
    fs::create_symlink(files / "runs-target.run", files / "run-link");
    testsupport::writeFile(files / "runs-target.run", "older run");
    ASSERT_EQ(mkfifo((files / "pipe.png").c_str(), 0600), 0);
    const std::vector<std::string> shot = {program(), "--data-dir", profile.path().string(), "shot", "--world", "1",
                                           "--level", "1", "--touches", "hold", "--time", "1"};
    auto with = [](std::vector<std::string> argv, std::vector<std::string> more) {
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    };
    runEach({
        {"a picture through a link", with(shot, {"--out", (files / "frame-link.png").string()}), 0, ""},
        {"a run through a link", race(profile.path(), 1, 1, {"--record", (files / "run-link").string()}), 0, ""},
        {"a picture over a FIFO", with(shot, {"--out", (files / "pipe.png").string()}), 2,
         "vantoro shot: --out: " + (files / "pipe.png").string() + " is not a regular file"},
        {"a run into a missing folder", race(profile.path(), 1, 1, {"--record", (files / "none" / "run").string()}), 2,
         "vantoro race: --record: the folder " + (files / "none").string() + " does not exist"},
    });
    // The links are links still, and their files hold what was written.
    EXPECT_TRUE(fs::is_symlink(files / "frame-link.png"));
    EXPECT_EQ(testsupport::readFile(files / "pictures" / "frame.png").substr(0, 4), "\x89PNG");
    EXPECT_TRUE(fs::is_symlink(files / "run-link"));
    EXPECT_EQ(fs::file_size(files / "runs-target.run"), 1200u * 24u);
    EXPECT_TRUE(fs::is_fifo(files / "pipe.png"));
    EXPECT_FALSE(fs::exists(files / "none"));
}

// Twenty clients that connect to the running game's link socket and say nothing keep no one
// waiting: `vantoro open` hands its link over all the same.
TEST(HeadlessCommands, IdleClientsOnTheLinkSocketDoNotHoldVantoroOpen) {
    testsupport::TempDir profile, scratch;
    platform::ManualClock clock(400000000.0);
    platform::RunLoop loop(clock);
    platform::RunLoop* const previous = &platform::RunLoop::main();
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();
    {
        // The game running with the profile: its lock, and its socket.
        platform::ProfileLock::Outcome outcome;
        auto held = platform::ProfileLock::tryAcquire(profile.path(), &outcome);
        ASSERT_NE(held, nullptr);
        std::vector<std::string> links;
        auto socket = platform::LinkSocket::listen(profile / "vantoro.sock", [&links](const std::string& link) {
            links.push_back(link);
            return true;
        });
        ASSERT_TRUE(socket);
        std::vector<int> idle;
        for (int i = 0; i < 20; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (profile / "vantoro.sock").c_str());
            ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            idle.push_back(fd);
        }
        const std::string link = "vantoro://newgame?id=7&name=Ana";
        Background open({program(), "--data-dir", profile.path().string(), "open", link}, scratch / "open.txt");
        EXPECT_TRUE(testsupport::pumpLoopUntil(loop, [&] { return open.done(); })) << "`vantoro open` never ended";
        const auto opened = open.wait();
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
        EXPECT_EQ(links, std::vector<std::string>{link});
        for (int fd : idle) ::close(fd);
    }
    platform::RunLoop::setMain(previous);
}

}  // namespace
