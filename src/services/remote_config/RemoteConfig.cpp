/*
 * Builds the one shared configuration object and ties its properties to the key paths of the
 * remote document. The constructor runs the base class's init, which calls setupMapping to
 * register each property with its default and then applies the stored document. Later downloads
 * write to the same properties, so readers see new values without asking for them again. A few
 * helpers build the store links used as defaults and answer questions about list settings.
 */
#include "services/remote_config/RemoteConfig.h"

#include <algorithm>
#include <mutex>

#include "platform/device/settings.h"
#include "services/remote_config/file_server.h"
#include "services/remote_config/json_values.h"

namespace {

// Returns a reference to the pointer, so sharedInstance and resetForTests read and replace the
// same slot. The static inside the function exists from the first call, whatever the order in
// which other globals are set up.
RemoteConfig*& sharedSlot() {
    static RemoteConfig* instance = nullptr;
    return instance;
}

// The store's pages of the product and of the paid edition, from the settings.
std::string storeLink(const std::string& path, const std::string& query) {
    // The query is joined on as given, with no escaping here, so callers must pass it already
    // encoded, as in "Purple+Software" with '+' for the space.
    const platform::Settings& settings = platform::Settings::shared();
    return remote_config::secureServerURL(settings.string("storeWebHost")) + path + "?" + query;
}

// With a storeAppId of "123" the query reads "type=Purple+Software&id=123&mt=8".
std::string ratingLink() {
    return storeLink("/WebObjects/MZStore.woa/wa/viewContentsUserReviews",
                     "type=Purple+Software&id=" + platform::Settings::shared().string("storeAppId") + "&mt=8");
}

// Takes its id from storePaidAppId, a different setting from the one ratingLink uses.
std::string paidVersionLink() {
    return storeLink("/WebObjects/MZStore.woa/wa/viewSoftware",
                     "id=" + platform::Settings::shared().string("storePaidAppId") + "&mt=8");
}

}  // namespace

// init calls virtual methods, so it has to run in this constructor and not in a base one: during a
// base constructor the calls would not reach setupMapping here. By now the in-class initialisers
// have also run, so they cannot overwrite what init puts into the properties.
RemoteConfig::RemoteConfig() { init(); }

// Threads that arrive while the first call is building the object wait in call_once, so none gets
// a half-built instance.
RemoteConfig& RemoteConfig::sharedInstance() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The slot may already be filled if resetForTests ran before the first call here; that
        // instance is then kept.
        if (sharedSlot() == nullptr) sharedSlot() = new RemoteConfig();
    });
    return *sharedSlot();
}

// References obtained earlier from sharedInstance are dangling after this call and must be fetched
// again.
void RemoteConfig::resetForTests() {
    delete sharedSlot();
    // Cleared before the new object is built, because its constructor runs init and the slot must
    // not point at the deleted one meanwhile.
    sharedSlot() = nullptr;
    sharedSlot() = new RemoteConfig();
}

// Asked for at the start of each download; an empty result there would end the download as a
// failure.
std::string RemoteConfig::remoteFileLocation() const { return remote_config::fileServerURL("/vantoro/config.json"); }

// Each call gives the key path looked up in a section, the property's name, its address and its
// default. The addresses point into this object, so it must stay where it is while the mapping is
// in use.
void RemoteConfig::setupMapping() {
    using Days = std::vector<int>;
    using Texts = std::vector<std::string>;
    // Built once for this instance. All four rating links share the first default, those for the
    // paid version included, and the two paid-version links share the second.
    const std::string rating = ratingLink();
    const std::string paid = paidVersionLink();
    mapRemoteKeyPath("link_rating", "linkForRating", &linkForRating, rating);
    mapRemoteKeyPath("link_rating_pre_ios7", "linkForRatingPreiOS7", &linkForRatingPreiOS7, rating);
    mapRemoteKeyPath("link_rating_paid", "linkForRatingPaidVersion", &linkForRatingPaidVersion, rating);
    mapRemoteKeyPath("link_rating_pre_ios7_paid", "linkForRatingPreiOS7PaidVersion", &linkForRatingPreiOS7PaidVersion, rating);
    mapRemoteKeyPath("link_paid_version", "linkForPaidVersion", &linkForPaidVersion, paid);
    mapRemoteKeyPath("link_paid_version_pre_ios7", "linkForPaidVersionPreiOS7", &linkForPaidVersionPreiOS7, paid);
    // With these empty defaults both white-list checks answer false for any system version until a
    // document supplies entries.
    mapRemoteKeyPath("iOS7_white_list", "iOS7WhiteList", &iOS7WhiteList, Texts{});
    mapRemoteKeyPath("pre_iOS7_white_list", "preiOS7WhiteList", &preiOS7WhiteList, Texts{});
    mapRemoteKeyPath("rating_title", "ratingTitle", &ratingTitle, std::string("Congratulations!\nYou won 3 stars!"));
    mapRemoteKeyPath("rating_message", "ratingMessage", &ratingMessage,
                     std::string("Love the penguin? Give it five stars for FREE updates"));
    mapRemoteKeyPath("rating_ok_button_text", "ratingOkButtonText", &ratingOkButtonText, std::string("Rate it"));
    mapRemoteKeyPath("rating_cancel_button_text", "ratingCancelButtonText", &ratingCancelButtonText, std::string("No, thanks"));
    mapRemoteKeyPath("rating_test_name", "ratingTestName", &ratingTestName, std::string("not_defined"));
    mapRemoteKeyPath("rating_mode", "ratingMode", &ratingMode, std::string("OnePopup"));
    // The initialisers in the class are placeholders and not the defaults: this property starts as
    // 0 there, but its default is 5. Change a default here.
    mapRemoteKeyPath("rating_attempt_to_show", "ratingAttemptToShow", &ratingAttemptToShow, 5);
    mapRemoteKeyPath("rating_pre_popup_ok_button_text", "ratingPrePopupOkButtonText", &ratingPrePopupOkButtonText,
                     std::string("Yes"));
    mapRemoteKeyPath("rating_pre_popup_cancel_button_text", "ratingPrePopupCancelButtonText",
                     &ratingPrePopupCancelButtonText, std::string("No"));
    mapRemoteKeyPath("rating_pre_popup_title", "ratingPrePopupTitle", &ratingPrePopupTitle, std::string());
    mapRemoteKeyPath("rating_pre_popup_message", "ratingPrePopupMessage", &ratingPrePopupMessage, std::string("Love Vantoro?"));
    mapRemoteKeyPath("rating_invert_buttons", "ratingInvertButtons", &ratingInvertButtons, false);
    mapRemoteKeyPath("rating_pre_popup_invert_buttons", "ratingPrePopupInvertButtons", &ratingPrePopupInvertButtons, false);
    // The trailing underscore belongs to the key; without it the lookup would miss the value in
    // the document.
    mapRemoteKeyPath("multiplayer_enabled_", "multiplayerEnabled", &multiplayerEnabled, true);
    mapRemoteKeyPath("multiplayer_enabled_for_new_users", "multiplayerEnabledForNewUsers", &multiplayerEnabledForNewUsers, true);
    mapRemoteKeyPath("multiplayer_is_hidden", "multiplayerIsHidden", &multiplayerIsHidden, false);
    mapRemoteKeyPath("use_larger_gadbanner_size_for_iPad", "useLargerGADBannerSizeForiPad", &useLargerGADBannerSizeForiPad,
                     false);
    mapRemoteKeyPath("display_multiplayer_button_pause_screen", "displayMultiplayerButtonAtPauseScreen",
                     &displayMultiplayerButtonAtPauseScreen, true);
    mapRemoteKeyPath("display_multiplayer_button_level_cleared_screen", "displayMultiplayerButtonAtLevelClearedScreen",
                     &displayMultiplayerButtonAtLevelClearedScreen, true);
    // This default comes from the settings and not from a literal, so it follows the application's
    // own configuration until a document overrides it.
    mapRemoteKeyPath("admob_id", "admobId", &admobId, platform::Settings::shared().string("admobPublisherId"));
    mapRemoteKeyPath("interstitials_are_enabled", "interstitialsAreEnabled", &interstitialsAreEnabled, false);
    mapRemoteKeyPath("interstitials_time_delta", "interstitialsTimeDelta", &interstitialsTimeDelta, 120.0);
    mapRemoteKeyPath("adsController_is_enabled", "adsControllerIsEnabled", &adsControllerIsEnabled, true);
    // Several providers travel as one text with commas between them; getInterstitialsProviders
    // does the splitting.
    mapRemoteKeyPath("interstitials_providers", "interstitialsProviders", &interstitialsProviders, std::string("chartboost"));
    mapRemoteKeyPath("is_mode_selection_enabled", "isModeSelectionEnabled", &isModeSelectionEnabled, false);
    mapRemoteKeyPath("show_mode_selection_locks", "showModeSelectionLocks", &showModeSelectionLocks, true);
    mapRemoteKeyPath("is_recommended_penguin_enabled", "isRecommendedPenguinEnabled", &isRecommendedPenguinEnabled, false);
    mapRemoteKeyPath("display_static_penguins_first_at_shop", "displayStaticPenguinsFirstAtShop",
                     &displayStaticPenguinsFirstAtShop, false);
    mapRemoteKeyPath("display_achievements_button_at_world_menu", "displayAchievementsButtonAtWorldMenu",
                     &displayAchievementsButtonAtWorldMenu, true);
    mapRemoteKeyPath("use_separate_achievements_layout", "useSeparateAchievementsLayout", &useSeparateAchievementsLayout,
                     false);
    mapRemoteKeyPath("display_achievements_card_at_shop", "displayAchievementsCardAtShop", &displayAchievementsCardAtShop,
                     false);
    mapRemoteKeyPath("use_extended_offers_on_game_over", "useExtendedOffersOnGameOver", &useExtendedOffersOnGameOver, false);
    mapRemoteKeyPath("retention_days", "retentionDays", &retentionDays, Days{1, 2, 3, 4, 5, 6, 7, 10, 14, 21, 28, 35, 42});
    // By default the current version, 0, lies below the minimum of 1 registered next, so a
    // document has to change one of them before the two meet.
    mapRemoteKeyPath("interstitials_configuration_current_version", "interstitialsConfigurationCurrentVersion",
                     &interstitialsConfigurationCurrentVersion, 0);
    mapRemoteKeyPath("interstitials_enabled_minimum_version", "interstitialsEnabledMinimumVersion",
                     &interstitialsEnabledMinimumVersion, 1);
    mapRemoteKeyPath("daily_bonus_notification_days", "dailyBonusNotificationDays", &dailyBonusNotificationDays, Days{});
    mapRemoteKeyPath("local_notifications_days", "localNotificationsDays", &localNotificationsDays,
                     Days{1, 2, 6, 14, 30, 45, 60, 75, 90});
    mapRemoteKeyPath("use_view_controller_present_manager", "useViewControllerPresentManager",
                     &useViewControllerPresentManager, false);
    // Here the key path and the property name are worded differently; the document is searched by
    // the key path alone.
    mapRemoteKeyPath("min_level_to_show_ingame_offer", "offerMinLevelToShowOffer", &offerMinLevelToShowOffer, 7);
    mapRemoteKeyPath("min_world_to_show_ingame_offer", "offerMinWorldToShowOffer", &offerMinWorldToShowOffer, 0);
    mapRemoteKeyPath("min_times_to_die_before_ingame_offer", "offerMinTimesToDieBeforeShowOffer",
                     &offerMinTimesToDieBeforeShowOffer, 4);
    mapRemoteKeyPath("min_times_to_die_consecutively_before_ingame_offer", "offerMinTimesToDieConsecutivelyBeforeShowOffer",
                     &offerMinTimesToDieConsecutivelyBeforeShowOffer, 2);
    // An int and not a bool like the switches above, so the document can send more than on and
    // off. The two daily bonus and banner settings below work the same way.
    mapRemoteKeyPath("use_customized_offer_popup", "useCustomizedOfferPopup", &useCustomizedOfferPopup, 0);
    // Days is only an alias for a list of ints; these two entries are levels.
    mapRemoteKeyPath("bonus_round_levels", "bonusRoundLevelsToShowBonus", &bonusRoundLevelsToShowBonus, Days{12, 28});
    mapRemoteKeyPath("daily_bonus_notification_message", "dailyBonusNotificationMessage", &dailyBonusNotificationMessage,
                     std::string("Your daily bonus is availabe! Come back and get super fishes for FREE!"));
    mapRemoteKeyPath("use_daily_bonus_custom_popup", "useDailyBonusCustomPopup", &useDailyBonusCustomPopup, 0);
    mapRemoteKeyPath("use_recommended_penguin_banner", "useRecommendedPenguinBanner", &useRecommendedPenguinBanner, 0);
}

// Splits afresh at each call, so a newly applied document shows at once. "a, b" gives "a" and "
// b", with the space kept.
std::vector<std::string> RemoteConfig::getInterstitialsProviders() const {
    return remote_config::splitText(interstitialsProviders, ',');
}

namespace {
// A missing text is false before it is ever dereferenced. Entries must match in full: "7.0" in the
// list does not cover "7.0.1".
bool listed(const std::vector<std::string>& list, const std::optional<std::string>& text) {
    return text && std::find(list.begin(), list.end(), *text) != list.end();
}
}  // namespace

bool RemoteConfig::isIniOS7WhiteList(const std::optional<std::string>& systemVersion) const {
    return listed(iOS7WhiteList, systemVersion);
}

bool RemoteConfig::isInPreiOS7WhiteList(const std::optional<std::string>& systemVersion) const {
    return listed(preiOS7WhiteList, systemVersion);
}
