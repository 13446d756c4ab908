#include "app/AppDelegate.h"

#include "platform/core/log.h"
#include "platform/services/leaderboard_service.h"
#include "progression/AchievementsManager.h"
#include "progression/ProgressFile.h"
#include "progression/Records.h"
#include "progression/ShopViewController.h"
#include "progression/WorldInfoManager.h"
#include "services/remote_config/RemoteConfig.h"

AppDelegate& AppDelegate::shared() {
    static AppDelegate* delegate = new AppDelegate();
    return *delegate;
}

AppDelegate::AppDelegate() : loja_(std::make_unique<ShopViewController>()) {
    controladorLoja = loja_.get();
    loja_->salvaProgresso = [this] { saveRecords(); };
}

std::filesystem::path AppDelegate::filePath() { return ProgressFile::filePath(); }

void AppDelegate::initializeRecords() {
    // 1. A new record, whose stored form carries the shop's.
    records_ = std::make_unique<Records>(controladorLoja);
    recordsJogo = records_.get();
    // 2. The progress file, or a new game.
    const ProgressFile::Inicializacao inicio = ProgressFile::initializeRecords(*recordsJogo, filePath());
    playMusic = inicio.playMusic;
    playSoundFX = inicio.playSoundFX;
    isNewUserOpeningApp = inicio.isNewUserOpeningApp;
    // 3-5. The analytics sessions start here once analytics lands.
    // 6.
    recordsAreLoaded = true;
    // 7-10. Interstitials configuration, main menu, menu music and graphics quality come with
    // the shell and their subsystems.
    // 11. The achievements, which tell the shop of completed groups.
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    conquistas.initialize();
    conquistas.setCompletedAchievementGroupDelegate(controladorLoja);
    // 12. Push registration comes with the shell.
}

void AppDelegate::saveRecords() {
    if (recordsJogo == nullptr) return;
    if (!ProgressFile::saveRecords(*recordsJogo, playMusic, playSoundFX, filePath())) {
        platform::logf("the progress file %s could not be written", filePath().c_str());
    }
}

void AppDelegate::authenticateLocalPlayer() {
    if (!isGameCenterAPIAvailable()) return;
    // The answer only tells whether the player is signed in; nothing changes with it.
    platform::LeaderboardService::shared().authenticateLocalPlayer([](const auto&) {});
}

void AppDelegate::applyStoredRemoteConfig() {
    // 1. The handler objects, made once.
    if (worldInfoManager == nullptr) {
        tabelaDeTempos_ = std::make_unique<WorldInfoManager>();
        worldInfoManager = tabelaDeTempos_.get();
    }
    // 3. Mapped (again: the same objects).
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.mapRemoteKeyPath("WI", worldInfoManager);
    // 4. The stored document applies again, now to the handlers too.
    config.loadDefaults();
}

void AppDelegate::updateRemoteConfig() {
    applyStoredRemoteConfig();
    // 5, 6.
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.executeBlockWhenDownloaded(
        [this] {
            if (recordsJogo != nullptr) {
                recordsJogo->setinterstitialsConfigurationWhenFirstOpenedIfNecessary(
                    RemoteConfig::sharedInstance().interstitialsConfigurationCurrentVersion);
            }
            remoteConfigLoaded = true;
        },
        [](const RemoteConfigError&) {});
    config.downloadRemoteFile();
}

void AppDelegate::resetForTests() {
    AppDelegate& d = shared();
    d.records_.reset();
    d.recordsJogo = nullptr;
    d.loja_ = std::make_unique<ShopViewController>();
    d.controladorLoja = d.loja_.get();
    d.loja_->salvaProgresso = [&d] { d.saveRecords(); };
    // No achievements table until the progress is loaded; completed groups reach the new shop.
    AchievementsManager::resetForTests();
    AchievementsManager::sharedAchievementsManager().setCompletedAchievementGroupDelegate(d.controladorLoja);
    d.records_ = std::make_unique<Records>(d.controladorLoja);
    d.recordsJogo = d.records_.get();
    d.recordsJogo->reset();
    d.playMusic = true;
    d.playSoundFX = true;
    d.useEnhancedGraphics = false;
    d.recordsAreLoaded = true;
    d.isNewUserOpeningApp = false;
    d.remoteConfigLoaded = false;
}
