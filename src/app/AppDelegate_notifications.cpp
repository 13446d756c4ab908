// The application delegate's notifications, push token and links: reminders scheduled and
// cleared, the push registration and its token handed to the games manager (and to the push
// relay, which brings the pushes of that token), every received
// notification routed to the notification handler, and game links sent to the multiplayer flow
// (held back until the multiplayer initialisation has finished), other links to the Facebook
// facade.
#include "app/AppDelegate.h"

#include "base/GameLink.h"
#include "app/LocalNotificationManager.h"
#include "app/MainMenuViewController.h"
#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameLinkPlayer.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/MultiplayerGameState.h"
#include "Multiplayer/WebLinkToGame.h"
#include "social/GuestManager.h"
#include "platform/core/run_loop.h"
#include "services/promo/NotificationHandler.h"
#include "platform/core/log.h"
#include "platform/crypto/encoding.h"
#include "platform/device/settings.h"
#include "platform/services/push_registration.h"
#include "platform/services/push_relay.h"
#include "platform/services/social_client.h"
#include "services/remote_config/file_server.h"

namespace {

constexpr double kNotificationDelay = 0.1;
constexpr int kStateInactive = static_cast<int>(platform::ApplicationState::Inactive);

// A remote payload's "userInfo", which must be a dictionary; nothing (logged) otherwise.
std::optional<platform::Json> userInfoOf(const platform::Json& payload) {
    if (payload.is_object()) {
        auto it = payload.find("userInfo");
        if (it != payload.end() && it->is_object()) return *it;
    }
    platform::logLine("notifications: ignored a remote notification without a \"userInfo\" dictionary");
    return std::nullopt;
}

// The credentials the relay's waits are signed with: the device's, from the token-vending server,
// fetched (registering the device first when it never was) as the cloud clients fetch them, and
// fetched anew when the relay refused them. On a background queue.
std::optional<platform::CloudCredentials> deviceCredentials(bool renew) {
    if (!AmazonClientManager::hasCredentials()) return std::nullopt;
    if (renew) AmazonClientManager::wipeAllCredentials();
    const auto answer = AmazonClientManager::validateCredentials();
    if (!answer || !answer->wasSuccessful()) return std::nullopt;
    return AmazonKeyChainWrapper::getCredentialsFromKeyChain();
}

// The relay gives this device's token to another device: the cloud forgot this device (or its
// identity was lost) and it registered again under a new identity, while the relay kept the
// token bound to the old one. The game owns its token: it makes a new one and registers it as at
// its first registration, so the player's row gets it and the relay waits with it.
void renewPushToken() {
    platform::logLine("notifications: the push token belongs to another device: a new one is registered");
    platform::PushRegistration::renewDeviceToken();
    platform::PushRegistration::registerForRemoteNotificationTypes(
        platform::kRemoteNotificationAlert | platform::kRemoteNotificationBadge | platform::kRemoteNotificationSound);
}

}  // namespace

// --- Reminders and push registration ---------------------------------------------------------------

void AppDelegate::registerForPushNotifications() {
    LocalNotificationManager::scheduleLocalNotifications();
    GameLevelManager::sharedGameLevelManager().registerPushNotifications();
    // A phone gets the pushes of a device that once registered whether or not a run registers
    // again (later runs do only for multiplayer): once registered, the relay brings them from
    // the start of every run, promotions to a player without multiplayer included.
    if (MultiplayerConfiguration::sharedMultiplayerConfiguration().hasAskedForToken())
        startPushRelay(platform::hexEncode(platform::PushRegistration::deviceToken()));
}

void AppDelegate::startPushRelay(const std::string& token) {
    // The pushes of this token come through the relay of the local cloud, to this device only.
    const std::string relay = platform::Settings::shared().string("pushRelayURL");
    if (relay.empty()) return;
    platform::PushRelay::shared().setCredentialSource(deviceCredentials);
    platform::PushRelay::shared().setTokenRefusedHandler(renewPushToken);
    platform::PushRelay::shared().start(remote_config::secureServerURL(relay), token);
}

void AppDelegate::sendNotification() { LocalNotificationManager::scheduleLocalNotifications(); }

void AppDelegate::clearAllNotifications() { LocalNotificationManager::clearAllNotifications(); }

void AppDelegate::setPushToken(std::optional<std::string> token) {
    pushNotificationToken = std::move(token);
    MultiplayerGameState::setPushToken(pushNotificationToken);
}

void AppDelegate::didRegisterForRemoteNotifications(platform::Application&, const std::string& deviceToken) {
    if (deviceToken.empty()) {
        setPushToken(std::nullopt);
        return;
    }
    setPushToken(platform::hexEncode(deviceToken));  // lower-case, no separators
    GameLevelManager::sharedGameLevelManager().sendPushNotificationToken(pushNotificationToken);
    startPushRelay(*pushNotificationToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(platform::Application&, const std::string& error) {
    platform::logf("notifications: push registration failed (%s)", error.c_str());
    setPushToken(std::nullopt);
}

// --- Received notifications -------------------------------------------------------------------------

void AppDelegate::didReceiveLocalNotification(platform::Application& app, const platform::LocalNotification& notification) {
    NotificationHandler::sharedInstance().handleReceivedNotificationWithUserInfo(
        notification.userInfo, static_cast<int>(app.state()), kNotificationDelay);
}

void AppDelegate::didReceiveRemoteNotification(platform::Application& app, const platform::Json& payload) {
    GameLevelManager::sharedGameLevelManager().trySyncAllGames();
    if (std::optional<platform::Json> userInfo = userInfoOf(payload))
        NotificationHandler::sharedInstance().handleReceivedNotificationWithUserInfo(*userInfo, static_cast<int>(app.state()),
                                                                                     kNotificationDelay);
}

void AppDelegate::handleNotificationsReceivedAtStartup() {
    if (localNotificationReceivedAtStartup) {
        const platform::Json userInfo = localNotificationReceivedAtStartup->userInfo;
        localNotificationReceivedAtStartup.reset();
        NotificationHandler::sharedInstance().handleReceivedNotificationWithUserInfo(userInfo, kStateInactive, kNotificationDelay);
    }
    if (remoteNotificationInformationReceivedAtStartup) {
        const platform::Json payload = std::move(*remoteNotificationInformationReceivedAtStartup);
        remoteNotificationInformationReceivedAtStartup.reset();
        if (std::optional<platform::Json> userInfo = userInfoOf(payload))
            NotificationHandler::sharedInstance().handleReceivedNotificationWithUserInfo(*userInfo, kStateInactive,
                                                                                         kNotificationDelay);
    }
}

// --- Links --------------------------------------------------------------------------------------------

bool AppDelegate::openURL(platform::Application&, const std::string& url, const std::string&) { return takeURL(url, nullptr); }

bool AppDelegate::takeURL(const std::string& url, std::string* why, bool* held) {
    // The social service's sign-in and dialog answers come back through the game's scheme too.
    if (hasGameLinkScheme(url) && !platform::SocialClient::isAnswerLink(url)) {
        // The link came from outside: it is checked first, and never written out as it is.
        const GameLinkReading lido = readGameLink(url);
        if (!lido.link) {
            const std::string porque = gameLinkFaultReason(lido.fault);
            platform::logf("links: refused a malformed game link (%s)", porque.c_str());
            if (why) *why = porque;
            return false;
        }
        urlSaved = url;
        if (hasFinishedInitialization) {
            // A running game outside multiplayer goes there first, through the login choice.
            leadSavedLinkToItsGame();
        } else {
            platform::logLine("links: a game link waits until multiplayer has started");
        }
        if (held && urlSaved == url && (!hasFinishedInitialization || linkAwaitsLoginChoice_)) {
            *held = true;
            if (why)
                *why = hasFinishedInitialization ? "it waits until the player has signed in to multiplayer or chosen to play as a guest"
                                                 : "it waits until multiplayer has started";
        }
        return true;
    }
    const bool taken = ZulFacebookManager::getInstance().handleOpenURL(url);
    if (!taken) {
        platform::logLine("links: no part of the game takes this link");
        if (why) *why = "no part of the game takes this link";
    }
    return taken;
}

void AppDelegate::openLinkFromOutside(const std::string& link, std::function<void(bool taken, const std::string& why, bool held)> answer,
                                      std::function<bool()> senderWaiting) {
    gameLinkFromOutside(link, [this, alive = std::weak_ptr<std::atomic<bool>>(alive_), answer,
                               senderWaiting](const FollowedWebLink& seguido) {
        const auto vivo = alive.lock();
        if (!vivo || !*vivo) return answer(false, "the game is ending", false);
        if (seguido.gameLink.empty()) {
            platform::logf("links: refused a web link (%s)", seguido.why.c_str());
            return answer(false, seguido.why, false);
        }
        if (!platform::Application::shared().isRunning()) return answer(false, "the game is not running", false);
        const std::string jogo = seguido.gameLink;
        const auto take = [this, jogo, answer, senderWaiting] {
            // Whoever gave it may have given up while it was followed and checked: a link told
            // as failed is never taken later.
            if (senderWaiting && !senderWaiting()) {
                platform::logLine("links: dropped a link whose sender had stopped waiting");
                return answer(false, "its sender stopped waiting", false);
            }
            std::string porque;
            bool held = false;
            const bool taken = takeURL(jogo, &porque, &held);
            answer(taken, porque, held);
        };
        const GameLinkReading lido = readGameLink(jogo);
        if (!lido.link || platform::SocialClient::isAnswerLink(jogo)) return take();  // takeURL decides (and says why)
        // A sound game link is taken once its player is one to race: whoever gave it hears the
        // reason the game would otherwise show later ("No user found.").
        std::vector<std::string> eu;
        if (const auto atual = GameLevelManager::sharedGameLevelManager().currentUser()) eu.push_back(atual->getUserId());
        checkPlayerOfGameLink(*lido.link, eu, [alive, answer, take](const GameLinkPlayerCheck& achado) {
            const auto ainda = alive.lock();
            if (!ainda || !*ainda) return answer(false, "the game is ending", false);
            if (achado.why.empty()) return take();
            if (achado.unchecked) {
                // Not refused: the cloud could not tell of its player this time.
                const std::string porque = achado.why + (achado.tryLater ? "; the link can be tried again later" : "");
                platform::logf("links: could not check a game link (%s)", porque.c_str());
                return answer(false, porque, false);
            }
            platform::logf("links: refused a game link (%s)", achado.why.c_str());
            answer(false, achado.why, false);
        });
    });
}

bool AppDelegate::handleFinishedLoginProcedureWithSuccess(bool success) {
    if (success) ZulFacebookManager::getInstance().requestCurrentUserInformationWithPicture(false, this);
    // A link the login choice under way leads goes its own way when the choice ends.
    if (!urlSaved || linkAwaitsLoginChoice_ || !controladorMainMenu) return true;
    if (!success && !GuestManager::sharedGuestManager().isCurrentlyLoggedIn()) {
        // A new player, with no login yet: the link waits for the one he chooses (started on the
        // next turn of the run loop, outside the facade's telling of this answer).
        linkAwaitsLoginChoice_ = true;
        platform::RunLoop::main().post([this, alive = std::weak_ptr<std::atomic<bool>>(alive_)] {
            if (const auto vivo = alive.lock(); !vivo || !*vivo) return;
            linkAwaitsLoginChoice_ = false;
            if (urlSaved) startLoginChoiceForSavedLink();
        });
        return true;
    }
    controladorMainMenu->startMultiplayer(!success);  // with Facebook after a login, else as a guest
    handSavedLinkToTheFlow(success);
    return true;
}

void AppDelegate::handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {
    if (!user) return;
    GameLevelManager& games = GameLevelManager::sharedGameLevelManager();
    games.setCurrentUser(User(user->facebookId, user->name));
    games.trySyncAllGames();
}
