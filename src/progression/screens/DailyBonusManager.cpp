/*
 * Chooses between alert and card screen, and holds that screen in controller until a delayed tap,
 * the next card display or a reset lets it go. The tap arrives through the listener interface.
 */
#include "progression/screens/DailyBonusManager.h"

#include <cstdio>

#include "platform/core/run_loop.h"
#include "platform/ui/alert.h"
#include "progression/screens/DailyBonusViewController.h"
#include "services/remote_config/RemoteConfig.h"

DailyBonusManager& DailyBonusManager::sharedInstance() {
    // Never deleted, so the raw listener pointer a screen keeps to this manager stays valid.
    static DailyBonusManager* instancia = new DailyBonusManager();
    return *instancia;
}

void DailyBonusManager::resetForTests() { sharedInstance().controller.reset(); }

void DailyBonusManager::displayDailyBonus(int v, int s) {
    if (RemoteConfig::sharedInstance().useDailyBonusCustomPopup) {
        dismissCustomPopup();
        controller = std::make_shared<DailyBonusViewController>(this);
        controller->showOnTopOfEverythingWithBonus(v, s);
        return;
    }
    char mensagem[160];
    std::snprintf(mensagem, sizeof mensagem,
                  "You just won %d super fishes!\n Come back tomorrow for an even bigger prize!", v);
    platform::Alert::make("Congratulations!", mensagem, nullptr, "OK")->show();
}

void DailyBonusManager::onDailyBonusWasCollected() {
    // The close waits 1.5 s; it is meant for the screen that was tapped, so a screen that has
    // replaced it in the meantime stays up.
    std::weak_ptr<DailyBonusViewController> tocada = controller;
    platform::RunLoop::main().after(kAntesDeFechar, [this, tocada] {
        if (auto tela = tocada.lock(); tela && tela == controller) dismissCustomPopup();
    });
}

void DailyBonusManager::dismissCustomPopup() {
    if (!controller) return;
    // Detached first, so the outgoing screen can't report back. The reset below is no early end:
    // dismiss makes the slide-out hold its own reference.
    controller->unregisterListener(this);
    controller->dismiss();
    controller.reset();
}
