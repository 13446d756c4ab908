/*
 * Puts shared model state back between tests, in two halves that leave room for a caller to
 * rebuild the delegate and the multiplayer flow in between. Each block runs when its bit is set in
 * the reset's mask, while the new device and the shop option are separate flags that act whatever
 * the mask holds. The state lives in the models' own statics, so a part left out carries over into
 * the next test.
 */
#include "support/model_reset.h"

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
#include "base/ZulSecureUDID.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/services/store.h"
#include "progression/AchievementsManager.h"
#include "services/ads/AdsController.h"
#include "services/promo/NotificationHandler.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"

namespace testsupport {

namespace {
// Asks for every bit of `part`, not just one of them. With Everything & ~Cloud the mask is 0x7df,
// and 0x7df & 0x20 is 0, so Cloud is skipped.
bool has(const GameReset& reset, GamePart part) { return (reset.parts & part) == part; }
}  // namespace

void resetModelsBeforeDelegate(const GameReset& reset) {
    if (reset.newDevice) ZulSecureUDID::sharedZulSecureUDID() = ZulSecureUDID();
    if (has(reset, GamePart::GameCore)) {
        resetGameCore();
        // A test that needs levels has to set its table after the reset, since one set earlier is
        // dropped here.
        GameLogic::setLevelTable(nullptr);
    }
    if (has(reset, GamePart::Achievements)) AchievementsManager::resetForTests();
}

void resetModelsAfterFlow(const GameReset& reset) {
    if (has(reset, GamePart::MultiplayerGames)) {
        MultiplayerConfiguration::resetForTests();
        GameSessionLogic::resetForTests();
        GameLevelManager::resetForTests();
        PoorPlayerIndicatorManager::resetForTests();
        RandomGameManager::resetForTests();
        RankingManager::resetForTests();
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
    }
    if (has(reset, GamePart::MultiplayerStore)) {
        MultiplayerLocalDB::resetForTests();
        MultiplayerDBManager::resetForTests();
    }
    if (has(reset, GamePart::Cloud)) {
        AmazonClientManager::resetForTests();
        platform::setCloudClockSkew(0);
    }
    if (has(reset, GamePart::Social)) {
        ZulFacebookManager::resetForTests();
        GuestManager::gameCenterName().reset();
    }
    if (has(reset, GamePart::AdsAndPromos)) {
        AdsController::resetForTests();
        NotificationHandler::resetForTests();
    }
    if (has(reset, GamePart::RemoteConfig)) RemoteConfig::resetForTests();
    if (has(reset, GamePart::ABTests)) ZoraduvAROverEvedeza::resetForTests();
    // Comes last and ignores the mask: achievements are made again even when the Achievements part
    // was left out, and a second time when it was not. The store goes first, so that they start
    // over after the old one is gone.
    if (reset.shopAside) {
        platform::Store::resetShared();
        AchievementsManager::resetForTests();
    }
}

void resetModels(const GameReset& reset) {
    resetModelsBeforeDelegate(reset);
    resetModelsAfterFlow(reset);
}

}  // namespace testsupport
