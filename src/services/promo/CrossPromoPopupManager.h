// CrossPromoPopupManager: a pop-up that sends the player to another game of the maker. The
// start-up pop-up is configured by the remote section "CrossPromoPopup" and shown at most once
// per campaign on this device (the ids shown are kept under "campaignsAlreadyDisplayed"),
// after its activation date, in its countries, never while a level is played and, if so
// configured, not in the player's first session. The notification handler shows promotional
// notices through a manager of its own. Yes opens the promotion link with the player's
// identifiers appended; every step is an analytics event.
//
// Main thread. Depends on: the remote configuration's handler protocol, platform ui (alerts),
// the shell's object store (ZulFileSaver), analytics (DoroduvOzurOzorevize).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

class CrossPromoPopupManager : public XRBaseRemoteConfigProtocol, public platform::AlertDelegate {
public:
    // Where a pop-up comes from.
    static constexpr int kOriginNotification = 0;
    static constexpr int kOriginStartup = 1;
    static constexpr const char* kCampaignsKey = "campaignsAlreadyDisplayed";

    // Loads the list of campaigns already shown.
    CrossPromoPopupManager();
    // A pop-up still on screen no longer answers to it.
    ~CrossPromoPopupManager() override;
    CrossPromoPopupManager(const CrossPromoPopupManager&) = delete;
    CrossPromoPopupManager& operator=(const CrossPromoPopupManager&) = delete;

    // The section "CrossPromoPopup" (an object; anything else changes nothing).
    void setValues(const platform::Json& value, const std::string& FromKey) override;
    // The start-up pop-up, when every rule allows it: `firstSession` is a new player's first
    // session; the block answers whether something that must not be interrupted (a level) is on
    // screen.
    void tryToShowPopupAtStartup(bool firstSession, const std::function<bool()>& isDisplyaingCriticalSectionBlock);
    // Shows a two-button pop-up (yes first, or no first when `reverse`) whose yes opens `link`
    // with the identifiers appended.
    void tryToShowPopup(int origin, const std::string& WithTitle, const std::string& Message,
                        const std::string& ConfirmationButtonText, const std::string& DenialButtonText, bool reverse,
                        const std::optional<std::string>& CampaignId, const std::optional<std::string>& PromotionLink);
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    // "CrossPromoNotification." + the origin's name + the event.
    static void sendAnalyticsEvent(const std::string& event, int FromOrigin);
    // None, an empty list or one holding "all": everywhere; else where the device's country is.
    static bool isInTheRightCountry(const std::optional<std::vector<std::string>>& countries);

    // --- The configured pop-up -------------------------------------------------------------------
    std::string popupTitle, popupMessage, confirmationButtonText, denialButtonText;
    bool useReverseButtonsPositions = false;
    std::optional<std::string> campaignId;
    bool mustSkipFirstSession = false;
    std::optional<double> activationDate;  // reference seconds; none: never shown
    std::optional<std::string> promotionLink;
    std::optional<std::vector<std::string>> countryCodesToShowPopup;
    // --- The pop-up on screen ----------------------------------------------------------------------
    std::optional<std::string> crossPromoPopupUrl;
    int crossPromoPopupDisplayOrigin = kOriginStartup;
    bool isUsingReverseButtonsPositionForCurrentPopup = false;
    std::vector<std::string> campaignsAlreadyDisplayed;

    platform::Alert* alertOnScreen() const { return alert_ && alert_->isVisible() ? alert_.get() : nullptr; }

private:
    std::shared_ptr<platform::Alert> alert_;
};
