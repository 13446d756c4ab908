// The way of a game link the game took (from outside, or at launch) to the game it asks for: a
// new game against the link's player, or the match the two already have. Main run loop.
#include <atomic>
#include <memory>

#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "base/GameLink.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/screens/ChooseLoginTypeViewController.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "platform/core/console_log.h"
#include "platform/core/run_loop.h"
#include "platform/ui/alert.h"
#include "social/GuestManager.h"

namespace {

// How often, and how many times, a link waits for the social account's player to be known
// after the sign-in (one request of the social service): a minute in all.
constexpr double kPlayerLookSeconds = 0.1;
constexpr int kPlayerLooks = 600;

}  // namespace

void AppDelegate::leadSavedLinkToItsGame() {
    if (!urlSaved) return;
    if (MultiplayerFlowManager::sharedFlowManager().isInMultiplayerMode) return handSavedLinkToTheFlow(false);
    // A newer link takes the place of the one the choice under way was started for.
    if (linkAwaitsLoginChoice_) return;
    startLoginChoiceForSavedLink();
}

void AppDelegate::startLoginChoiceForSavedLink() {
    if (!controladorMainMenu) return;
    linkAwaitsLoginChoice_ = true;
    platform::logLine("links: a game link waits for the login choice");
    ChooseLoginTypeViewController& escolha = ChooseLoginTypeViewController::sharedChooseLoginTypeViewController();
    escolha.listenForOutcome([this, alive = std::weak_ptr<std::atomic<bool>>(alive_)](ChooseLoginTypeViewController::Outcome fim) {
        if (const auto vivo = alive.lock(); !vivo || !*vivo) return;
        loginChoiceEnded(fim != ChooseLoginTypeViewController::Outcome::NotStarted,
                         fim == ChooseLoginTypeViewController::Outcome::Social);
    });
    // Multiplayer not yet unlocked by single-player progress holds no invitation back.
    escolha.addChooseLoginToCurrentView(controladorMainMenu, controladorMainMenu);
}

void AppDelegate::loginChoiceEnded(bool multiplayerStarted, bool social) {
    linkAwaitsLoginChoice_ = false;
    if (!urlSaved) return;
    if (multiplayerStarted) return handSavedLinkToTheFlow(social);
    const std::optional<GameLink> convite = parseGameLink(*urlSaved);
    urlSaved.reset();
    platform::logLine("links: the login choice ended without multiplayer; the game link is dropped");
    const std::string quem = convite ? convite->name : std::string("your friend");
    platform::Alert::make("Invitation not opened",
                          "Without signing in to multiplayer there is no race with " + quem +
                              ". Open the link again to choose how to play.",
                          nullptr, "OK")
        ->show();
}

void AppDelegate::handSavedLinkToTheFlow(bool social) { handSavedLinkOncePlayerKnown(social ? kPlayerLooks : 0); }

void AppDelegate::handSavedLinkOncePlayerKnown(int triesLeft) {
    if (!urlSaved) return;
    if (triesLeft > 0) {
        const auto eu = GameLevelManager::sharedGameLevelManager().currentUser();
        const std::optional<std::string> convidado = GuestManager::sharedGuestManager().getGuestId();
        const bool conhecido = eu && !eu->getUserId().empty() && eu->getUserId() != convidado;
        if (!conhecido) {
            platform::RunLoop::main().after(kPlayerLookSeconds, [this, alive = std::weak_ptr<std::atomic<bool>>(alive_), triesLeft] {
                if (const auto vivo = alive.lock(); vivo && *vivo) handSavedLinkOncePlayerKnown(triesLeft - 1);
            });
            return;
        }
    }
    const std::string link = *urlSaved;
    urlSaved.reset();
    MultiplayerFlowManager::sharedFlowManager().handleUrl(link);
}
