/*
 * Decides whether the configured pop-up may show at start-up, puts pop-ups on screen and handles
 * the button pressed. setValues fills the configured members; tryToShowPopupAtStartup tests them
 * and hands them to tryToShowPopup, which other callers can use directly with their own texts.
 * That method stores the origin, link and button order of the current pop-up, and
 * alertButtonClicked reads them when the answer comes.
 */
#include "services/promo/CrossPromoPopupManager.h"

#include <algorithm>

#include "base/ZulFileSaver.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "services/promo/promo_links.h"

// Entries that are not texts are passed over, and a stored value that is no array leaves the list
// empty, so no campaign counts as shown.
CrossPromoPopupManager::CrossPromoPopupManager() {
    const platform::Value stored = ZulFileSaver::recoverObjectWithKey(kCampaignsKey, false);
    if (stored.isArray())
        for (const platform::Value& id : stored.asArray())
            if (id.isString()) campaignsAlreadyDisplayed.push_back(id.asString());
}

// The alert is shared and may outlive this manager, so its pointer back is cleared; a later click
// would otherwise reach a destroyed object.
CrossPromoPopupManager::~CrossPromoPopupManager() {
    if (alert_) alert_->delegate = nullptr;
}

// A key missing from a new section resets its member instead of keeping the value of an earlier
// section.
void CrossPromoPopupManager::setValues(const platform::Json& value, const std::string&) {
    if (!value.is_object()) return;
    popupTitle = promo::textOf(value, "title").value_or("");
    popupMessage = promo::textOf(value, "message").value_or("");
    confirmationButtonText = promo::textOf(value, "confirmation_text").value_or("");
    denialButtonText = promo::textOf(value, "denial_text").value_or("");
    campaignId = promo::textOf(value, "campaign_id");
    promotionLink = promo::textOf(value, "promotion_link");
    countryCodesToShowPopup = promo::textsOf(value, "country_codes_enabled");
    auto member = [&](const char* key) { return value.contains(key) ? &value[key] : nullptr; };
    mustSkipFirstSession = promo::truthOf(member("skip_first_session"), false);
    useReverseButtonsPositions = promo::truthOf(member("invert_buttons"), false);
    const bool localTime = promo::truthOf(member("use_local_time_zone"), true);
    const std::optional<std::string> date = promo::textOf(value, "activation_date");
    // An unreadable date leaves the member empty, just as a missing one does, and either keeps the
    // start-up pop-up off. Only the unreadable one is logged.
    activationDate = date ? promo::dateFromString(*date, localTime) : std::nullopt;
    if (date && !activationDate) platform::logLine("promotions: the pop-up's activation date cannot be read; it stays off");
}

// The first rule that fails ends the attempt before anything is shown or recorded, so a later call
// can still show the campaign. The activation date must be strictly in the past.
void CrossPromoPopupManager::tryToShowPopupAtStartup(bool firstSession, const std::function<bool()>& critical) {
    // 1.
    if (!activationDate) return;
    // 2.
    if (firstSession && mustSkipFirstSession) return;
    // 3. (Without a campaign id the pop-up could not be kept from showing at every start: it
    // never shows.)
    if (!campaignId) return;
    if (std::find(campaignsAlreadyDisplayed.begin(), campaignsAlreadyDisplayed.end(), *campaignId) !=
        campaignsAlreadyDisplayed.end())
        return;
    // 4.
    if (!isInTheRightCountry(countryCodesToShowPopup)) return;
    // 5.
    if (critical && critical()) return;
    // 6.
    if (!(platform::Clock::shared().now() > *activationDate)) return;
    // 7.
    tryToShowPopup(kOriginStartup, popupTitle, popupMessage, confirmationButtonText, denialButtonText,
                   useReverseButtonsPositions, campaignId, promotionLink);
    // 8.
    campaignsAlreadyDisplayed.push_back(*campaignId);
    platform::Value::Array ids;
    // The whole list is saved under the one key, older ids included, so that the constructor finds
    // them all at the next start.
    for (const std::string& id : campaignsAlreadyDisplayed) ids.emplace_back(id);
    ZulFileSaver::saveObject(platform::Value(std::move(ids)), kCampaignsKey, false);
}

// The campaign id is left unused here: recording a campaign as shown is up to the caller, so a
// pop-up shown directly does not touch the list.
void CrossPromoPopupManager::tryToShowPopup(int origin, const std::string& title, const std::string& message,
                                            const std::string& yes, const std::string& no, bool reverse,
                                            const std::optional<std::string>&, const std::optional<std::string>& link) {
    // 1.
    crossPromoPopupDisplayOrigin = origin;
    // Kept apart from useReverseButtonsPositions, which a new configuration may change while this
    // pop-up is still waiting for its answer.
    isUsingReverseButtonsPositionForCurrentPopup = reverse;
    // 2. No cancel button: the back button (Esc) presses no.
    alert_ = platform::Alert::make(title, message, this, "", reverse ? std::vector<std::string>{no, yes}
                                                                     : std::vector<std::string>{yes, no});
    // The index must follow the button order above: no is button 0 in {no, yes} and button 1 in
    // {yes, no}.
    alert_->setBackButtonIndex(reverse ? 0 : 1);
    // 3.
    crossPromoPopupUrl = link ? std::optional<std::string>(promo::linkWithIdentifiers(*link)) : std::nullopt;
    // 4.
    alert_->show();
    sendAnalyticsEvent("Popup.Show", origin);
}

void CrossPromoPopupManager::alertButtonClicked(platform::Alert&, int buttonIndex) {
    // Mirrors the order chosen in tryToShowPopup. Any index other than that of yes counts as no.
    const int yesIndex = isUsingReverseButtonsPositionForCurrentPopup ? 1 : 0;
    if (buttonIndex == yesIndex) {
        if (crossPromoPopupUrl) promo::openLink(*crossPromoPopupUrl);
        sendAnalyticsEvent("Popup.ClickedYes", crossPromoPopupDisplayOrigin);
    } else {
        sendAnalyticsEvent("Popup.ClickedNo", crossPromoPopupDisplayOrigin);
    }
}

// The start-up origin with "Popup.Show" gives "CrossPromoNotification.OpenAtStartup.Popup.Show";
// an origin that is neither constant is reported as "Default.".
void CrossPromoPopupManager::sendAnalyticsEvent(const std::string& event, int origin) {
    const char* from = origin == kOriginNotification ? "NotificationReceived."
                       : origin == kOriginStartup    ? "OpenAtStartup."
                                                     : "Default.";
    // No advertising identifier on a desktop: the events go without "adid".
    DoroduvOzurOzorevize::sendEvent(std::string("CrossPromoNotification.") + from + event);
}

// Codes must match exactly. With {"FR", "DE"} a device in "FR" passes and one in "IT" does not;
// adding "all" lets both pass.
bool CrossPromoPopupManager::isInTheRightCountry(const std::optional<std::vector<std::string>>& countries) {
    if (!countries || countries->empty()) return true;
    if (std::find(countries->begin(), countries->end(), "all") != countries->end()) return true;
    return std::find(countries->begin(), countries->end(), promo::getCurrentCountryCode()) != countries->end();
}
