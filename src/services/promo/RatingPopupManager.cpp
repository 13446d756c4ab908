/*
 * Runs the rating prompt as a small state machine over platform alerts. Showing a step records it
 * in popUpToShow, and the alert's click callback uses that value to tell which question was
 * answered. A yes to the first question leads to the second; a yes there opens the rating page and
 * leaves a mark in the progress record. The check made at activation consumes that mark.
 */
#include "services/promo/RatingPopupManager.h"

#include "base/SharedHook.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/ZulCommonEvents.h"
#include "services/promo/promo_links.h"
#include "services/remote_config/LinksManager.h"
#include "services/remote_config/RemoteConfig.h"

RatingPopupManager& RatingPopupManager::sharedInstance() {
    // Allocated once and not deleted, so the reference stays valid until the process ends.
    static auto* instance = new RatingPopupManager();
    return *instance;
}

void RatingPopupManager::showRatingPopup() {
    // Any other mode, an empty one included, gives the single alert.
    if (RemoteConfig::sharedInstance().ratingMode == "TwoPopups") showRatingPrePopup();
    else showRatingLastPopup();
    // Sent once per prompt: the second alert of a two-step prompt is opened from the click handler
    // and does not pass here.
    ZulCommonEvents::ratingDisplayed();
}

void RatingPopupManager::show(const std::string& title, const std::string& message, const std::string& yes,
                              const std::string& no, bool invert) {
    // The yes text first, unless inverted; the back button (Esc) presses the no button.
    alert_ = platform::Alert::make(title, message, this, "", invert ? std::vector<std::string>{no, yes}
                                                                    : std::vector<std::string>{yes, no});
    alert_->setBackButtonIndex(invert ? 0 : 1);
    alert_->show();
}

void RatingPopupManager::showRatingPrePopup() {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    // Set before the alert appears, since the click handler has only this to tell the two alerts
    // apart.
    popUpToShow = kPrePopup;
    show(config.ratingPrePopupTitle, config.ratingPrePopupMessage, config.ratingPrePopupOkButtonText,
         config.ratingPrePopupCancelButtonText, config.ratingPrePopupInvertButtons);
    sendEvent("Rating PrePopUp");
}

void RatingPopupManager::showRatingLastPopup() {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    popUpToShow = kRatingPopup;
    show(config.ratingTitle, config.ratingMessage, config.ratingOkButtonText, config.ratingCancelButtonText,
         config.ratingInvertButtons);
    sendEvent("Rating PopUp");
}

void RatingPopupManager::alertButtonClicked(platform::Alert&, int buttonIndex) {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    if (popUpToShow == kPrePopup) {
        // 1.
        if (buttonIndex == (config.ratingPrePopupInvertButtons ? 1 : 0)) {
            // This moves popUpToShow on to the rating alert, but the branch is already chosen, so
            // the same click is not taken as an answer to the second question.
            showRatingLastPopup();
            sendEvent("Rating Pre Popup - clicou Yes ");
        } else {
            sendEvent("Rating Pre Popup - clicou No");
            ZulCommonEvents::ratingRefused();
        }
    } else if (popUpToShow == kRatingPopup) {
        // 2.
        if (buttonIndex == (config.ratingInvertButtons ? 1 : 0)) {
            // Marked before the link opens, because opening it can take the player out of the game
            // and the next activation looks for this mark.
            readHook<RatingHook>()->setWasRedirectedToRatingPage(true);
            promo::openLink(LinksManager::getRatingLink());
            sendEvent("Rating - clicou <Rate it> ");
            ZulCommonEvents::ratingAccepted();
        } else {
            sendEvent("Rating - clicou <No, thanks> ");
            ZulCommonEvents::ratingRefused();
        }
        // Both answers to the rating alert save the record; the first question changes nothing in
        // it.
        readHook<RatingHook>()->saveRecords();
    }
}

void RatingPopupManager::sendEvent(const std::string& name) {
    const platform::Json parameters = {{"testName", RemoteConfig::sharedInstance().ratingTestName}};
    GameAnalytics::sendEvent(name, &parameters);
}

void RatingPopupManager::checkUserReturnFromRatingPage() {
    // With the hook unset this reads false and nothing is reported.
    if (!readHook<RatingHook>()->wasRedirectedToRatingPage()) return;
    // Cleared and then saved below, so later activations do not report the same visit again.
    readHook<RatingHook>()->setWasRedirectedToRatingPage(false);
    sendEvent("Returned from rating page");
    readHook<RatingHook>()->saveRecords();
}
