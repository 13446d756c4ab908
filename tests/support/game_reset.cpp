#include "support/game_reset.h"

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameSessionLogic.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/PoorPlayerIndicatorManager.h"
#include "Multiplayer/RandomGameManager.h"
#include "Multiplayer/RankingManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "app/AppDelegate.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "base/ZulSecureUDID.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/services/push_registration.h"
#include "platform/services/store.h"
#include "progression/AchievementsManager.h"
#include "progression/OfferPenguinManager.h"
#include "services/ads/AdsController.h"
#include "services/promo/NotificationHandler.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"

namespace testsupport {

void resetGame(const GameReset& reset) {
    auto has = [&](GamePart part) { return (reset.parts & part) == part; };
    if (reset.newDevice) ZulSecureUDID::sharedZulSecureUDID() = ZulSecureUDID();
    if (has(GamePart::GameCore)) {
        resetGameCore();
        GameLogic::setLevelTable(nullptr);
    }
    if (has(GamePart::Achievements)) AchievementsManager::resetForTests();
    if (has(GamePart::Delegate)) {
        platform::Store::resetShared();  // the old shop's requests go with their store
        AppDelegate::resetForTests();
        ViewControllersPresentationManager::resetForTests();
        OfferPenguinManager::resetForTests();
        platform::PushRegistration::resetForTests();
    }
    if (has(GamePart::MultiplayerFlow)) MultiplayerFlowManager::resetForTests();
    if (has(GamePart::MultiplayerGames)) {
        MultiplayerConfiguration::resetForTests();
        GameSessionLogic::resetForTests();
        GameLevelManager::resetForTests();
        PoorPlayerIndicatorManager::resetForTests();
        RandomGameManager::resetForTests();
        RankingManager::resetForTests();
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
    }
    if (has(GamePart::MultiplayerStore)) {
        MultiplayerLocalDB::resetForTests();
        MultiplayerDBManager::resetForTests();
    }
    if (has(GamePart::Cloud)) {
        AmazonClientManager::resetForTests();
        platform::setCloudClockSkew(0);
    }
    if (has(GamePart::Social)) {
        ZulFacebookManager::resetForTests();
        GuestManager::gameCenterName().reset();
    }
    if (has(GamePart::AdsAndPromos)) {
        AdsController::resetForTests();
        NotificationHandler::resetForTests();
    }
    if (has(GamePart::RemoteConfig)) RemoteConfig::resetForTests();
    if (has(GamePart::ABTests)) ZoraduvAROverEvedeza::resetForTests();
    if (reset.shopAside) {
        platform::Store::resetShared();
        AchievementsManager::resetForTests();
    }
}

void releaseStore() {
    if (AppDelegate::shared().controladorLoja) AppDelegate::shared().controladorLoja->setStore(nullptr);
    platform::Store::resetShared();
}

}  // namespace testsupport
