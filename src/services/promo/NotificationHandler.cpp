/*
 * Takes a notification from its arrival to its effect in three steps: a delay on the main run
 * loop, a record of it with a test for "dt" equal to "promo", and then the promotion itself, which
 * is checked, counted, and either followed as a link or shown as a pop-up. The steps are public,
 * so a caller can enter at a later one and skip those before it. The shared instance is made on
 * first use and lives until resetForTests.
 */
#include "services/promo/NotificationHandler.h"

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "services/promo/CrossPromoPopupManager.h"
#include "services/promo/promo_links.h"

namespace {

constexpr size_t kHandledKept = 16;
constexpr int kStateActive = 0;

// Returns a reference to the pointer itself, so that sharedInstance can fill it and resetForTests
// can clear it.
NotificationHandler*& instance() {
    static NotificationHandler* handler = nullptr;
    return handler;
}

}  // namespace

// A missing key is no fault, but a key present with null is, because null is not a text. The first
// fault found is the one returned.
std::optional<std::string> NotificationHandler::promotionFault(const platform::Json& userInfo) {
    if (!userInfo.is_object()) return "it is not a dictionary";
    // Without "url" it still counts (and opens nothing).
    for (const char* key : {"url", "ti", "msg", "bl", "br"})
        if (auto t = userInfo.find(key); t != userInfo.end() && !t->is_string())
            return std::string("its \"") + key + "\" is not a text";
    // "sp" reads as the configuration's truths do: a truth, a number, or a text such as "YES".
    if (auto sp = userInfo.find("sp"); sp != userInfo.end() && !sp->is_boolean() && !sp->is_number() && !sp->is_string())
        return "its \"sp\" is not a truth";
    return std::nullopt;
}

NotificationHandler::NotificationHandler() = default;
// Defined here because the header only declares CrossPromoPopupManager, and the unique_ptr member
// needs the complete type to delete it.
NotificationHandler::~NotificationHandler() = default;

NotificationHandler& NotificationHandler::sharedInstance() {
    if (instance() == nullptr) instance() = new NotificationHandler();
    return *instance();
}

// References obtained earlier from sharedInstance are invalid after this. With no instance yet it
// does nothing, as deleting null is allowed.
void NotificationHandler::resetForTests() {
    delete instance();
    instance() = nullptr;
}

void NotificationHandler::handleReceivedNotificationWithUserInfo(const platform::Json& userInfo, int state, double delay) {
    NotificationInfo info{userInfo, state};
    // The block holds its own copy of the notification and looks up the instance when it runs, so
    // the delay depends on neither the caller's data nor this object.
    platform::RunLoop::main().after(delay, [info] { sharedInstance().handleReceivedNotificationWithInfo(info); });
}

void NotificationHandler::handleReceivedNotificationWithInfo(const NotificationInfo& info) {
    // Recorded before any test, so notifications that are then ignored are kept too. The 17th
    // pushes out the oldest.
    handled.push_back(info);
    if (handled.size() > kHandledKept) handled.pop_front();
    if (!info.userInfo.is_object()) return;
    auto dt = info.userInfo.find("dt");
    if (dt == info.userInfo.end() || !dt->is_string() || dt->get<std::string>() != "promo") return;
    handleReceivedCrossPromoNotificationWithUserInfo(info.userInfo, info.currentApplicationState);
}

void NotificationHandler::handleReceivedCrossPromoNotificationWithUserInfo(const platform::Json& userInfo, int state) {
    if (std::optional<std::string> fault = promotionFault(userInfo)) {
        platform::logLine("notifications: ignored a promotion: " + *fault);
        return;
    }
    // 1.
    sendAnalyticsEvent("CrossPromoNotification.NotificationReceived");
    // 2. A promotion without a link opens nothing.
    const std::optional<std::string> url = promo::textOf(userInfo, "url");
    crossPromoUrl = url ? std::optional<std::string>(promo::linkWithIdentifiers(*url)) : std::nullopt;
    // 3.
    if (!promo::truthOf(userInfo.contains("sp") ? &userInfo["sp"] : nullptr, false)) {
        // State 0 means the player was already in the game, so the link is not opened over it and
        // only the event is sent; states 1 and 2 follow the link.
        if (state != kStateActive) {
            if (crossPromoUrl) promo::openLink(*crossPromoUrl);
            sendAnalyticsEvent("CrossPromoNotification.NotificationReceived.Redirecting");
        } else {
            sendAnalyticsEvent("CrossPromoNotification.NotificationReceived.AppIsOpened");
        }
        return;
    }
    // 4.
    if (!crossPromoPopupManager) crossPromoPopupManager = std::make_unique<CrossPromoPopupManager>();
    // The plain url is passed, not crossPromoUrl, because tryToShowPopup appends the identifiers
    // itself and they would be added twice. Texts the notice lacks get the English defaults.
    crossPromoPopupManager->tryToShowPopup(CrossPromoPopupManager::kOriginNotification,
                                           promo::textOf(userInfo, "ti").value_or("New App is Available"),
                                           promo::textOf(userInfo, "msg").value_or("Do you want to check it out?"),
                                           promo::textOf(userInfo, "bl").value_or("Yes"),
                                           promo::textOf(userInfo, "br").value_or("No"), false, std::nullopt, url);
}

void NotificationHandler::sendAnalyticsEvent(const std::string& event) { DoroduvOzurOzorevize::sendEvent(event); }
