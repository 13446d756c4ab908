// The application delegate on the headless host: the launch in order (launch, first activation,
// the two delayed steps, then the remote configuration's sections and its answer), the progress
// loaded from a file Python's plistlib wrote or a new game without one, and what resigning
// writes (the progress file and the user defaults, read back by plistlib); damaged files of the
// saved game brought back from their last good save, and a profile that cannot be written, each
// told to the player once.
#include "shell_fixture.h"

#include <functional>

#include "platform/services/push_registration.h"

#include "app/MainMenuViewController.h"
#include "platform/services/store.h"
#include "progression/AchievementsManager.h"
#include "platform/device/settings.h"
#include "platform/services/analytics_service.h"
#include "platform/storage/profile.h"
#include "progression/Records.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/UserRetentionManager.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/ZulUserRetentionManager.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/no_room.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

using shelltest::ShellTest;

const char* const kSavedGameFiles[] = {"nometres.plist", "penguinachievements.plist", "multiplayerConfig.plist"};

class Launch : public ShellTest {
protected:
    // A game saved (three stars on world 1's level 2, three multiplayer wins, a poke day) whose
    // saved-game files `damage` then changes in the Documents folder before the game starts
    // again; the poke day it saved.
    int savedGameRestartedAfter(const std::function<void(const std::filesystem::path& documents)>& damage) {
        EXPECT_TRUE(app.start(delegate()));
        app.advance(0.05);
        delegate().recordsJogo->setNEstrelas(3, 2, 1);
        EXPECT_TRUE(delegate().saveRecords());
        AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
        conquistas.getAchievementGroup("kAchivGroupRetroBike")->getAchievement("kAchivMultiplayerWins")->setNumber(3);
        EXPECT_TRUE(conquistas.saveNow());
        MultiplayerConfiguration::sharedMultiplayerConfiguration().setPokeDay("game-7");
        const int diaDoToque = MultiplayerConfiguration::sharedMultiplayerConfiguration().getLastPokeDay("game-7");
        EXPECT_GT(diaDoToque, 0);
        restartAfter(damage);
        return diaDoToque;
    }
    // The game started again after `damage` changed its saved-game files.
    void restartAfter(const std::function<void(const std::filesystem::path& documents)>& damage) {
        EXPECT_TRUE(app.restart([&]() -> platform::ApplicationDelegate& {
            damage(app.profileDir() / "Documents");
            testsupport::resetGame({.parts = testsupport::GamePart::GameCore | testsupport::GamePart::Delegate |
                                             testsupport::GamePart::MultiplayerGames});
            return AppDelegate::shared();
        }));
        app.advance(0.05);
    }
    // Saves the three saved-game files (the settings through a poke day in `game`).
    void saveEveryFile(const char* game) {
        ASSERT_TRUE(delegate().saveRecords());
        ASSERT_TRUE(AchievementsManager::sharedAchievementsManager().saveNow());
        MultiplayerConfiguration::sharedMultiplayerConfiguration().setPokeDay(game);
        app.advance(0.1);
    }
    // Each saved-game file has a copy beside it holding what it holds.
    void expectTheCopiesWritten() {
        const std::filesystem::path documentos = app.profileDir() / "Documents";
        for (const char* name : kSavedGameFiles) {
            SCOPED_TRACE(name);
            EXPECT_EQ(testsupport::readFile(documentos / (std::string(name) + ".bak0")), testsupport::readFile(documentos / name));
        }
    }
    // What savedGameRestartedAfter saved is there again, and the alert on top tells `told`.
    void expectTheSavedGameBack(int diaDoToque, const std::vector<std::string>& told) {
        EXPECT_EQ(delegate().recordsJogo->nEstrelasFase(2, 1), 3);
        EXPECT_EQ(AchievementsManager::sharedAchievementsManager()
                      .getAchievementGroup("kAchivGroupRetroBike")
                      ->getAchievement("kAchivMultiplayerWins")
                      ->getNumber(),
                  3);
        EXPECT_EQ(MultiplayerConfiguration::sharedMultiplayerConfiguration().getLastPokeDay("game-7"), diaDoToque);
        platform::Alert* alerta = app.topAlert();
        ASSERT_NE(alerta, nullptr);
        EXPECT_EQ(alerta->title(), "Your saved game");
        for (const std::string& dito : told) EXPECT_NE(alerta->message().find(dito), std::string::npos) << alerta->message();
    }
};

TEST_F(Launch, StepsRunInThePhonesOrder) {
    ASSERT_TRUE(app.start(delegate()));
    // Launch, then the first activation at once: the progress is not loaded yet.
    EXPECT_FALSE(delegate().recordsAreLoaded);
    app.advance(0.05);  // the two steps of 0.01 s
    // Launch stamped the interstitial time and gave the controller the root screen; the first
    // activation made it with the remote defaults, its two adapters, interstitials off (the
    // remote switch is off by default) and banners off, and marked the first session.
    AdsController& ads = AdsController::instance();
    ASSERT_EQ(delegate().adsController, &ads);
    EXPECT_EQ(ads.rootViewController, app.window().rootViewController());
    EXPECT_EQ(ads.lastIntersticialDate, platform::HeadlessHost::kDefaultStartTime);
    EXPECT_NE(ads.adapterFor("chartboost"), nullptr);
    EXPECT_NE(ads.adapterFor("applovin"), nullptr);
    EXPECT_EQ(ads.interstitialProviders, std::vector<std::string>{"chartboost"});
    EXPECT_FALSE(ads.isInterstitialEnabled());
    EXPECT_FALSE(ads.isBannerEnabled());
    EXPECT_FALSE(ads.bannerProviders.has_value());
    EXPECT_EQ(ads.minInterstitialIntervalInSec, 120.0);
    EXPECT_TRUE(ads.isFirstSession);
    EXPECT_TRUE(defaults->object("AdsControllerHasLaunchedOnce").isDate());
    // 0.01 s: the progress (a new player, the analytics sessions started), then the push
    // registration, asked once, and its answer.
    EXPECT_EQ(platform::PushRegistration::enabledRemoteNotificationTypes(), 7);
    EXPECT_TRUE(MultiplayerConfiguration::sharedMultiplayerConfiguration().hasAskedForToken());
    EXPECT_TRUE(delegate().pushNotificationToken);
    EXPECT_TRUE(delegate().recordsAreLoaded);
    EXPECT_TRUE(delegate().isNewUserOpeningApp);
    // The analytics: the return-rate manager made at launch counts the new player; the sessions
    // of both destinations started with the first session of an install.
    ASSERT_NE(delegate().userRetention, nullptr);
    EXPECT_TRUE(delegate().userRetention->isUserBeingConsideredForRetention);
    EXPECT_TRUE(ZulAnalytics::shared().isSessionOpen());
    EXPECT_TRUE(ZulAnalytics::shared().isInstallUser());
    EXPECT_TRUE(platform::AnalyticsService::shared().hasSession());
    EXPECT_EQ(GameAnalytics::flurryID(), platform::Settings::shared().string("analyticsServiceKey"));
    EXPECT_TRUE(std::filesystem::exists(app.profileDir() / "Documents" / "UserRetentionManager.plist"));
    EXPECT_TRUE(delegate().useEnhancedGraphics);
    EXPECT_FALSE(delegate().remoteConfigIsLoaded);

    // 0.1 s after the activation the remote configuration, waiting for the progress, maps its
    // sections and starts its download; offline, the download fails and the success step waits.
    app.advance(0.1);
    EXPECT_FALSE(delegate().remoteConfigIsLoaded);
    // The main menu is the window's root, with no level loaded.
    EXPECT_EQ(app.window().rootViewController(), static_cast<platform::ViewController*>(delegate().controladorMainMenu));
    EXPECT_EQ(gameCore().gameState, kGameStateSemFase);
}

TEST_F(Launch, TheServedConfigurationReachesItsSectionsAndRunsTheSuccessStep) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    ASSERT_TRUE(cloud.putFile("/vantoro/config.json",
                              R"({"defaults": {"PushNotifications": {"specific_country_codes_to_send_push": ["all"]},
                                               "CrossPromoPopup": {"title": "Penguins on ice", "campaign_id": "c1",
                                                                   "activation_date": "2001/01/01 00:00:00"}}})"));
    testsupport::AppHarness::Options options;
    options.fileServerURL = cloud.url();
    testsupport::AppHarness served(options);
    ASSERT_TRUE(served.start(delegate()));
    served.advance(0.2);  // the progress, then the sections mapped and the download started
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return delegate().remoteConfigIsLoaded; }));
    // The success step offers the start-up pop-up of the section, in this first session too.
    ASSERT_NE(served.topAlert(), nullptr);
    EXPECT_EQ(served.topAlert()->title(), "Penguins on ice");
    // The sections reach their handlers: the push-permission lists.
    ASSERT_NE(delegate().pushNotificationManager, nullptr);
    EXPECT_EQ(delegate().pushNotificationManager->getSpecificCountryCodeForPush(),
              platform::DeviceProfile::current().countryCode);
}

TEST_F(Launch, TheAdsControllerFollowsTheRemoteSwitch) {
    RemoteConfig::sharedInstance().adsControllerIsEnabled = false;
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    EXPECT_EQ(delegate().adsController, nullptr);
    RemoteConfig::sharedInstance().adsControllerIsEnabled = true;
    app.application().resignActive();
    app.application().becomeActive();
    EXPECT_NE(delegate().adsController, nullptr);
    AdsController::instance().setIsInterstitialEnabled(true);
    RemoteConfig::sharedInstance().adsControllerIsEnabled = false;
    delegate().updateAdsController();
    EXPECT_EQ(delegate().adsController, nullptr);
    EXPECT_FALSE(AdsController::instance().isInterstitialEnabled()) << "the shared controller lives on, switched off";
}

// The progress array of a player with two stars on each level of worlds 1 to 4, written with
// the music and sound flags given (argv[2], argv[3]) to argv[1].
const char* kProgressoDoPlistlib = R"(
import plistlib, sys
path, music, sound = sys.argv[1], sys.argv[2] == '1', sys.argv[3] == '1'
a = [2] * 32 + [True] * 32 + [5] * 32 + [1] * 32 + [True] * 4 + [7, False, 46]
a += [[True, False, False, True, 10, 2, True, False, False, 150, 4, True, False, {}]]
a += [30.5] * 32 + [True] + [0] * 32 + [False] * 32 + [60.0] * 32 + [15, 5, 4] + [False, 1, False]
assert len(a) == 271
with open(path, 'wb') as f:
    plistlib.dump([a, music, sound], f)
)";

TEST_F(Launch, AStoredProgressIsLoadedAndAMissingOneStartsANewPlayer) {
    std::filesystem::create_directories(app.profileDir() / "Documents");
    auto written = testsupport::runPython(kProgressoDoPlistlib,
                                          {(app.profileDir() / "Documents" / "nometres.plist").string(), "0", "1"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.05);
    ASSERT_NE(delegate().recordsJogo, nullptr);
    EXPECT_EQ(delegate().recordsJogo->nEstrelasFase(3, 2), 2);
    EXPECT_FALSE(delegate().playMusic);
    EXPECT_TRUE(delegate().playSoundFX);
    EXPECT_FALSE(delegate().isNewUserOpeningApp);
    // A player who had the game before: the sessions start, nobody is counted as new.
    EXPECT_TRUE(ZulAnalytics::shared().isSessionOpen());
    EXPECT_FALSE(ZulAnalytics::shared().isInstallUser());
    EXPECT_FALSE(delegate().userRetention->isUserBeingConsideredForRetention);
    EXPECT_FALSE(ZulUserRetentionManager::sharedInstance().isUserBeingConsideredForRetention());
}

TEST_F(Launch, ResigningWritesTheProgressAndTheUserDefaults) {
    delegate().setLaunchChoice(PlayChoice{1, 1, {}});  // a level open over the menus
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.05);
    ASSERT_TRUE(delegate().isNewUserOpeningApp);
    delegate().recordsJogo->setNEstrelas(3, 1, 1);
    delegate().playSoundFX = false;
    app.application().resignActive();

    auto read = testsupport::runPython(R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    p = plistlib.load(f)
with open(sys.argv[2], 'rb') as f:
    d = plistlib.load(f)
print(len(p), len(p[0]), p[0][0], p[1], p[2], 'livesRemaining' in d)
)",
                                       {(app.profileDir() / "Documents" / "nometres.plist").string(), defaultsFile().string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "3 271 3 True False True\n");
    // Entering the background ends the first run after installation.
    app.application().enterBackground();
    EXPECT_FALSE(delegate().isNewUserOpeningApp);
    EXPECT_EQ(gameCore().gameState, kGameStatePausado);  // the resign paused the level
}

// The progress, the achievements and the multiplayer settings damaged between two runs: each
// comes back from the copy of its last good save, and one alert at the next start tells the
// player what happened.
TEST_F(Launch, DamagedSavedGameFilesComeBackFromTheirLastGoodSaveAndThePlayerIsTold) {
    const int diaDoToque = savedGameRestartedAfter([](const std::filesystem::path& documentos) {
        // Garbled, emptied, replaced by a folder.
        testsupport::writeFile(documentos / "nometres.plist", "<?xml version=\"1.0\"?><plist><array><integer>1");
        testsupport::writeFile(documentos / "penguinachievements.plist", "");
        std::filesystem::remove(documentos / "multiplayerConfig.plist");
        std::filesystem::create_directories(documentos / "multiplayerConfig.plist");
    });
    expectTheSavedGameBack(
        diaDoToque,
        {"Your progress was damaged; the progress of your last good save has been brought back.",
         "Your multiplayer settings were damaged; what they held at your last save has been brought back.",
         "Your achievements were damaged; what you had achieved by your last save has been brought back."});
    // What was there is kept aside.
    const std::filesystem::path documentos = app.profileDir() / "Documents";
    for (const char* deLado : {"nometres.plist.unreadable-1", "multiplayerConfig.plist.damaged",
                               "penguinachievements.plist.unreadable-1"})
        EXPECT_TRUE(std::filesystem::exists(documentos / deLado)) << deLado;
}

// The progress, the achievements and the multiplayer settings deleted between two runs, their
// copies left beside them: each comes back, and one alert at the next start tells the player.
// Later, a copy that cannot be written (a folder in its place) is told in an alert at the save
// that finds it, once, however often the game saves after.
TEST_F(Launch, DeletedSavedGameFilesComeBackFromTheirCopiesAndACopyThatCannotBeWrittenIsToldOnce) {
    const int diaDoToque = savedGameRestartedAfter([](const std::filesystem::path& documentos) {
        for (const char* nome : {"nometres.plist", "penguinachievements.plist", "multiplayerConfig.plist"})
            std::filesystem::remove(documentos / nome);
    });
    EXPECT_FALSE(delegate().isNewUserOpeningApp);
    expectTheSavedGameBack(
        diaDoToque,
        {"Your progress was missing; the progress of your last good save has been brought back.",
         "Your multiplayer settings were missing; what they held at your last save has been brought back.",
         "Your achievements were missing; what you had achieved by your last save has been brought back."});
    // The alerts of the start answered (the day's bonus follows it), the game plays on.
    std::vector<std::string> alertas;
    const auto answerEach = [&] {
        for (app.advance(0.1); platform::Alert* a = app.topAlert(); app.advance(0.1)) {
            if (a->title() == "Your saved game") alertas.push_back(a->title() + ": " + a->message());
            app.answerAlert(0);
        }
    };
    answerEach();
    ASSERT_EQ(alertas.size(), 1u);
    alertas.clear();

    const std::filesystem::path documentos = app.profileDir() / "Documents";
    std::filesystem::remove(documentos / "nometres.plist.bak0");
    std::filesystem::create_directories(documentos / "nometres.plist.bak0" / "inside");
    for (int vez = 0; vez < 3; ++vez) {
        // Each time the game loses the focus it saves.
        app.application().resignActive();
        app.application().becomeActive();
        answerEach();
    }
    EXPECT_EQ(alertas, std::vector<std::string>{
                           "Your saved game: Your progress file nometres.plist is saved, but its copy nometres.plist.bak0 "
                           "cannot be written (something else is in its place): should the file be damaged, there is no "
                           "copy to bring it back from."});
}

// The progress, the achievements and the multiplayer settings damaged between two runs together
// with their copies: the progress keeps what lies before its cut (what was cut from it a new
// game's), the others start again, and the player is told. The saves of that run write the files
// alone: the copies' place is left as it was, the damaged copies kept aside whole. The next run
// reads the files whole, and its saves write the copies again.
TEST_F(Launch, SavesOfWhatStartedAnewLeaveTheCopiesAlone) {
    const char* const copiesAside[] = {"nometres.plist.bak0.unreadable-1", "penguinachievements.plist.bak0.unreadable-1",
                                       "multiplayerConfig.plist.bak0.damaged"};
    const std::string garbled = "<?xml version=\"1.0\"?><plist><array><integer>1";
    savedGameRestartedAfter([&](const std::filesystem::path& documentos) {
        ASSERT_EQ(testsupport::runPython("import plistlib, sys\nf = sys.argv[1]\np = plistlib.load(open(f, 'rb'))\n"
                                         "p[0] = p[0][:200]\nplistlib.dump(p, open(f, 'wb'))\n",
                                         {(documentos / "nometres.plist").string()})
                      .exitCode,
                  0);
        testsupport::writeFile(documentos / "penguinachievements.plist", "");
        testsupport::writeFile(documentos / "multiplayerConfig.plist", "");
        for (const char* name : kSavedGameFiles) testsupport::writeFile(documentos / (std::string(name) + ".bak0"), garbled);
    });
    platform::Alert* alerta = app.topAlert();
    ASSERT_NE(alerta, nullptr);
    for (const std::string told :
         {"Your progress was damaged and no good copy was left: world 8 level 8's stars, world 5 level 1's unlock, world 5 "
          "level 2's unlock and 68 more went back to their defaults; everything else was kept.",
          "Your multiplayer settings were damaged and no good copy was left: they start again from their defaults.",
          "Your achievements were damaged and no good copy was left: they start again."})
        EXPECT_NE(alerta->message().find(told), std::string::npos) << alerta->message();
    EXPECT_EQ(delegate().recordsJogo->nEstrelasFase(2, 1), 3) << "what lies before the cut";

    // Every file saved in this run.
    const std::filesystem::path documentos = app.profileDir() / "Documents";
    saveEveryFile("game-8");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kSavedGameFiles[i]);
        EXPECT_TRUE(std::filesystem::exists(documentos / kSavedGameFiles[i]));
        EXPECT_FALSE(std::filesystem::exists(documentos / (std::string(kSavedGameFiles[i]) + ".bak0")));
        EXPECT_EQ(testsupport::readFile(documentos / copiesAside[i]), garbled);
    }

    // The next run reads them whole; its saves write the copies.
    restartAfter([](const std::filesystem::path&) {});
    saveEveryFile("game-9");
    expectTheCopiesWritten();
}

// The saved-game files changed between two runs into shapes an older game wrote, which a load
// upgrades or fills in: a progress list of version 45 (169 entries, as that version wrote it), the Retro group
// without the like button's achievement, the multiplayer settings without their retention
// days. The copies beside them show that this game saved them, and it writes only whole files
// of its own version: each comes back from its copy, one alert says so, and the run's saves
// write file and copy (the poke days of before and of this run both kept). Without the copies
// they are an older game's files: upgraded silently, and the run's saves leave the copies
// unwritten until the next run reads the files whole.
void makeOlderShapes(const std::filesystem::path& documentos, bool keepCopies) {
    ASSERT_EQ(testsupport::runPython(R"(
import plistlib, sys
d = sys.argv[1] + '/'
p = plistlib.load(open(d + 'nometres.plist', 'rb'))
p[0][134] = 45
p[0] = p[0][:169]
plistlib.dump(p, open(d + 'nometres.plist', 'wb'))
s = plistlib.load(open(d + 'multiplayerConfig.plist', 'rb'))
del s['retentionDays']
plistlib.dump(s, open(d + 'multiplayerConfig.plist', 'wb'))
a = plistlib.load(open(d + 'penguinachievements.plist', 'rb'))
o = a['$objects']
g = [x for x in o if isinstance(x, dict) and 'groupId' in x and x['groupId'].data and o[x['groupId'].data] == 'kAchivGroupRetroBike'][0]
o[g['achievementsList'].data]['NS.objects'][1:] = []
plistlib.dump(a, open(d + 'penguinachievements.plist', 'wb'), fmt=plistlib.FMT_BINARY)
)",
                                     {documentos.string()})
                  .exitCode,
              0);
    if (!keepCopies)
        for (const char* name : kSavedGameFiles) std::filesystem::remove(documentos / (std::string(name) + ".bak0"));
}

TEST_F(Launch, WhatALoadWouldUpgradeBesideItsCopyComesBackFromIt) {
    const int diaDoToque = savedGameRestartedAfter([](const std::filesystem::path& documentos) { makeOlderShapes(documentos, true); });
    expectTheSavedGameBack(
        diaDoToque,
        {"Your progress was damaged; the progress of your last good save has been brought back.",
         "Your multiplayer settings were damaged; what they held at your last save has been brought back.",
         "Your achievements were damaged; what you had achieved by your last save has been brought back."});
    saveEveryFile("game-8");
    expectTheCopiesWritten();
    const std::filesystem::path documentos = app.profileDir() / "Documents";
    const auto poked = testsupport::runPython("import plistlib, sys\nprint(sorted(plistlib.load(open(sys.argv[1], 'rb'))['lastPokeDay']))",
                                              {(documentos / "multiplayerConfig.plist.bak0").string()});
    EXPECT_EQ(poked.output, "['game-7', 'game-8']\n");
}

TEST_F(Launch, AnOlderGamesFilesAreUpgradedAndTheirSavesLeaveTheCopiesUnwritten) {
    const int diaDoToque = savedGameRestartedAfter([](const std::filesystem::path& documentos) { makeOlderShapes(documentos, false); });
    if (platform::Alert* alerta = app.topAlert()) EXPECT_NE(alerta->title(), "Your saved game") << alerta->message();
    EXPECT_EQ(delegate().recordsJogo->nEstrelasFase(2, 1), 3);
    const auto retro = AchievementsManager::sharedAchievementsManager().getAchievementGroup("kAchivGroupRetroBike");
    EXPECT_EQ(retro->getAchievement("kAchivMultiplayerWins")->getNumber(), 3);
    EXPECT_NE(retro->getAchievement("kAchivLikeKivoraPage"), nullptr) << "brought up to date";
    EXPECT_EQ(MultiplayerConfiguration::sharedMultiplayerConfiguration().getLastPokeDay("game-7"), diaDoToque);

    const std::filesystem::path documentos = app.profileDir() / "Documents";
    saveEveryFile("game-8");
    for (const char* name : kSavedGameFiles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(documentos / name));
        EXPECT_FALSE(std::filesystem::exists(documentos / (std::string(name) + ".bak0")));
    }
    // The next run reads them whole; its saves write the copies.
    restartAfter([](const std::filesystem::path&) {});
    saveEveryFile("game-9");
    expectTheCopiesWritten();
}

// A profile where nothing can be written (here, files may not grow at all): the player is told at
// the start, once, and not again at each save that fails.
TEST_F(Launch, AProfileThatCannotBeWrittenIsToldOnce) {
    std::vector<std::string> alertas;
    {
        testsupport::NoRoomForFiles semEspaco;
        ASSERT_TRUE(app.start(delegate()));
        for (int vez = 0; vez < 3; ++vez) {
            app.advance(0.1);
            while (platform::Alert* a = app.topAlert()) {
                alertas.push_back(a->title() + ": " + a->message());
                app.answerAlert(0);
                app.advance(0.1);
            }
            // Each time the game loses the focus it saves, and fails.
            app.application().resignActive();
            app.application().becomeActive();
        }
    }
    EXPECT_GE(delegate().failedSaves(), 3);
    ASSERT_EQ(alertas.size(), 1u) << ::testing::PrintToString(alertas);
    EXPECT_NE(alertas[0].find("The game cannot save in its folder " + app.profileDir().string() +
                              " (the disk may be full, or the folder read-only): what you do now will not be kept."),
              std::string::npos)
        << alertas[0];
}

TEST_F(Launch, AMemoryWarningTurnsTheEnhancedSceneOffForTheRun) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.05);
    EXPECT_TRUE(delegate().useEnhancedGraphics);
    app.application().memoryWarning();
    app.application().resignActive();
    app.application().becomeActive();
    app.advance(0.05);
    EXPECT_FALSE(delegate().useEnhancedGraphics);
}

}  // namespace
