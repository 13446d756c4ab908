// NotificationHandler: what the game does with a notification it receives (a push, a local
// notification, or one it was launched with). Only promotional notices act: user information
// with "dt" = "promo" either opens its link at once (the player opened the game from the
// notice) or, with "sp" true, shows its pop-up. One without "url" is still counted and shown,
// and opens nothing; one whose keys are of the wrong kind is ignored with a log line.
//
//   "dt": "promo", "url": link, "sp": show a pop-up, "ti": title, "msg": message,
//   "bl": yes text, "br": no text
//
// One shared instance. Main thread. Depends on: CrossPromoPopupManager, analytics, platform
// core (run loop).
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/data/json.h"

class CrossPromoPopupManager;

struct NotificationInfo {
    platform::Json userInfo;
    int currentApplicationState = 0;  // 0 active, 1 inactive, 2 in the background
};

class NotificationHandler {
public:
    static NotificationHandler& sharedInstance();
    // Tests: the next use makes a new instance.
    static void resetForTests();

    // The notification's user information and the application's state when it arrived, handled
    // `AfterDelay` seconds later on the main run loop.
    void handleReceivedNotificationWithUserInfo(const platform::Json& userInfo, int AndApplicationState, double AfterDelay);
    void handleReceivedNotificationWithInfo(const NotificationInfo& info);
    void handleReceivedCrossPromoNotificationWithUserInfo(const platform::Json& userInfo, int AndApplicationState);
    static void sendAnalyticsEvent(const std::string& event);
    // Why a promotion's user information cannot be used ("url" or another text key that is no
    // text, "sp" that is neither a truth, a number nor a text); nothing when it can.
    static std::optional<std::string> promotionFault(const platform::Json& userInfo);

    std::optional<std::string> crossPromoUrl;
    // Its own pop-up manager, made on first need (not the start-up pop-up's).
    std::unique_ptr<CrossPromoPopupManager> crossPromoPopupManager;
    // The last notifications handled, oldest first (a few at most), as the log keeps them.
    std::deque<NotificationInfo> handled;

    ~NotificationHandler();

private:
    NotificationHandler();
};
