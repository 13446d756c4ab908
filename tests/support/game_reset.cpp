/*
 * Puts the game's singletons back between tests, with the model resets split into a half before
 * the application's objects and a half after them, and detaches the shop from its store at a
 * test's end.
 */
#include "support/game_reset.h"

#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "app/AppDelegate.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "platform/services/push_registration.h"
#include "platform/services/store.h"
#include "progression/OfferPenguinManager.h"

namespace testsupport {

void resetGame(const GameReset& reset) {
    // Compares with the whole mask, so a part made of several bits counts only when all of them
    // are asked for.
    auto has = [&](GamePart part) { return (reset.parts & part) == part; };
    resetModelsBeforeDelegate(reset);
    if (has(GamePart::Delegate)) {
        platform::Store::resetShared();  // the old shop's requests go with their store
        AppDelegate::resetForTests();
        ViewControllersPresentationManager::resetForTests();
        OfferPenguinManager::resetForTests();
        platform::PushRegistration::resetForTests();
    }
    if (has(GamePart::MultiplayerFlow)) MultiplayerFlowManager::resetForTests();
    resetModelsAfterFlow(reset);
}

void releaseStore() {
    if (AppDelegate::shared().controladorLoja) AppDelegate::shared().controladorLoja->setStore(nullptr);
    platform::Store::resetShared();
}

}  // namespace testsupport
