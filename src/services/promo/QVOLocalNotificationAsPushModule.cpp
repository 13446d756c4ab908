/*
 * Turns a remote configuration section into a filtered list of units and schedules them while the
 * game is inactive. The filters for country and push state run once, when the section is applied;
 * the moment is checked again at each scheduling. Losing the active state schedules from the list
 * and regaining it clears the platform's schedule, while the list itself stays for the next round.
 * A new section therefore takes effect at the next resign.
 */
#include "services/promo/QVOLocalNotificationAsPushModule.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/host/application.h"
#include "platform/services/push_registration.h"
#include "services/promo/QVOLocalNotification.h"
#include "services/promo/promo_links.h"

bool QVOLocalNotificationUnit::isEqual(const QVOLocalNotificationUnit& other) const {
    // The bounds are exclusive: moments 100 and 109 with one message count as the same unit, 100
    // and 110 as two.
    const double apart = dateToSend - other.dateToSend;
    return message == other.message && apart > -10 && apart < 10;
}

QVOLocalNotificationAsPushModule::QVOLocalNotificationAsPushModule() {
    platform::NotificationCenter& center = platform::NotificationCenter::shared();
    // Both callbacks capture this, so the destructor has to remove them by these tokens.
    activeToken_ = center.addObserver(platform::kApplicationDidBecomeActiveNotification,
                                      [this](const platform::Notification&) { didBecomeActive(); });
    resignToken_ = center.addObserver(platform::kApplicationWillResignActiveNotification,
                                      [this](const platform::Notification&) { willResignActive(); });
}

QVOLocalNotificationAsPushModule::~QVOLocalNotificationAsPushModule() {
    platform::NotificationCenter::shared().removeObserver(activeToken_);
    platform::NotificationCenter::shared().removeObserver(resignToken_);
}

void QVOLocalNotificationAsPushModule::setValues(const platform::Json& value, const std::string&) {
    // Emptying first means a section applied again replaces the old units; a value that is neither
    // an object nor a list leaves none.
    units_.clear();
    if (value.is_object()) {
        addNotificationUnit(value);
    } else if (value.is_array()) {
        for (const auto& entry : value)
            if (entry.is_object()) addNotificationUnit(entry);
    }
}

// Duplicates are looked for only among units already kept: the earlier entry wins, and one
// rejected for its country or push state does not block a later twin.
void QVOLocalNotificationAsPushModule::addNotificationUnit(const platform::Json& entry) {
    // 1.
    std::optional<QVOLocalNotificationUnit> unit = convertDictionaryToNoticationUnit(entry);
    if (!unit) return;
    // 2.
    if (std::any_of(units_.begin(), units_.end(), [&](const auto& u) { return u.isEqual(*unit); })) return;
    // 3.
    if (!isInTheRightCountry(unit->countriesWhereMustBeShow)) return;
    // 4.
    if (unit->dontSendIfPushIsEnabled && arePushNotificationsEnabled()) return;
    // 5.
    units_.push_back(std::move(*unit));
}

std::optional<QVOLocalNotificationUnit> QVOLocalNotificationAsPushModule::convertDictionaryToNoticationUnit(
    const platform::Json& entry) {
    const std::optional<std::string> message = promo::textOf(entry, "message");
    const std::optional<std::string> date = promo::textOf(entry, "date");
    // Empty texts count as missing, and an entry without either one is dropped whole.
    if (!message || message->empty() || !date || date->empty()) return std::nullopt;
    const bool local = promo::truthOf(entry.contains("useLocalTimeZone") ? &entry["useLocalTimeZone"] : nullptr, false);
    const std::optional<double> moment = promo::dateFromString(*date, local);
    if (!moment) return std::nullopt;
    QVOLocalNotificationUnit unit;
    unit.message = *message;
    unit.buttonMessage = promo::textOf(entry, "buttonMessage").value_or("");
    // An absent button text and an empty one both end up here.
    if (unit.buttonMessage.empty()) unit.buttonMessage = "Play";
    unit.dateToSend = *moment;
    if (auto it = entry.find("userInfo"); it != entry.end()) unit.userInfo = *it;
    unit.countriesWhereMustBeShow = promo::textsOf(entry, "countries");
    unit.dontSendIfPushIsEnabled =
        promo::truthOf(entry.contains("onlyForDisabledPush") ? &entry["onlyForDisabledPush"] : nullptr, false);
    return unit;
}

bool QVOLocalNotificationAsPushModule::isInTheRightCountry(const std::optional<std::vector<std::string>>& countries) {
    return !countries || promo::isInCountryList(*countries);
}

bool QVOLocalNotificationAsPushModule::arePushNotificationsEnabled() {
    // Any non-zero set of types counts as enabled. The answer is taken when an entry is added, so
    // a later change of the setting shows only once the section is applied again.
    return platform::PushRegistration::enabledRemoteNotificationTypes() != 0;
}

void QVOLocalNotificationAsPushModule::willResignActive() { scheduleNotifications(); }

void QVOLocalNotificationAsPushModule::didBecomeActive() { cancelNotifications(); }

void QVOLocalNotificationAsPushModule::scheduleNotifications() {
    // Units are not removed once scheduled; the cancel on activation keeps the next resign from
    // scheduling them twice.
    for (const QVOLocalNotificationUnit& unit : units_) scheduleNotification(unit);
}

void QVOLocalNotificationAsPushModule::scheduleNotification(const QVOLocalNotificationUnit& unit) {
    // The delay is measured afresh each time: a unit at 1000 gives 100 s when the clock reads 900,
    // and is skipped from 1000 on.
    const double seconds = unit.dateToSend - platform::Clock::shared().now();
    if (seconds > 0) QVOLocalNotification::sendNotification(unit.message, unit.buttonMessage, seconds, unit.userInfo);
}

void QVOLocalNotificationAsPushModule::cancelNotifications() { QVOLocalNotification::clearAllNotifications(); }
