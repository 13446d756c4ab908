// Files of the player's that are there but damaged are moved aside when read, never written
// over by the next save: the reminders, the leaderboard document, the multiplayer settings, the
// retention archive and the A/B groups. Each is kept whole as "<file>.damaged" with a log line,
// and the owner starts afresh with a new file of its own.
#include <gtest/gtest.h>

#include <functional>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "platform/core/run_loop.h"
#include "platform/services/leaderboard_service.h"
#include "platform/services/local_notifications.h"
#include "platform/storage/profile.h"
#include "services/analytics/UserRetentionManager.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DamagedFiles, AreMovedAsideWhenReadAndNeverWrittenOver) {
    testsupport::TempDir profile;
    const fs::path previous = platform::Profile::shared().root();
    platform::Profile::setShared(profile.path());
    platform::Profile::shared().ensureFolders();
    platform::RunLoop::main().adoptCurrentThread();
    struct Case {
        const char* what;
        fs::path file;
        std::function<void()> readThenSave;  // reads the file as the game does, then saves anew
    };
    const Case cases[] = {
        {"reminders", profile / "Library" / "notifications.json",
         [] {
             platform::LocalNotifications& reminders = platform::LocalNotifications::shared();
             reminders.start();
             reminders.schedule(platform::LocalNotification{});
             reminders.stop();
         }},
        {"leaderboards", profile / "Library" / "leaderboards.json",
         [] {
             platform::LeaderboardService& board = platform::LeaderboardService::shared();
             board.setAvailable(true);
             board.authenticateLocalPlayer([](const auto&) {});
             platform::RunLoop::main().runOnce();
         }},
        {"multiplayer settings", MultiplayerConfiguration::filePath(),
         [] {
             MultiplayerConfiguration::sharedMultiplayerConfiguration().load();
             MultiplayerConfiguration::sharedMultiplayerConfiguration().save();
         }},
        {"the retention archive", profile / "Documents" / "UserRetentionManager.plist",
         [] { UserRetentionManager::load()->save(); }},
        {"the A/B groups", ZoraduvAROverEvedeza::filePath(),
         [] {
             ZoraduvAROverEvedeza::resetForTests();  // loads the file, as a start does
             ZoraduvAROverEvedeza::sharedABTestManager().save();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string damaged : {"{\"notifications\": [1, 2", "bplist00 cut short"}) {
            fs::remove(c.file.string() + ".damaged");
            testsupport::writeFile(c.file, damaged);
            testsupport::LogCapture log;
            c.readThenSave();
            platform::RunLoop::main().runOnce();
            EXPECT_EQ(testsupport::readFile(c.file.string() + ".damaged"), damaged);
            EXPECT_FALSE(log.linesWith(c.file.filename().string() + " is damaged; kept as").empty()) << log.all();
            EXPECT_TRUE(fs::exists(c.file)) << "a fresh file of its own";
            EXPECT_NE(testsupport::readFile(c.file), damaged);
        }
    }
    platform::Profile::setShared(previous);
}

}  // namespace
