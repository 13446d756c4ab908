// RemoteConfig: the game's remote configuration, one shared instance holding every remotely
// tunable setting with its built-in default. The document is "/vantoro/config.json" on the
// maker's file server: a "defaults" section and version sections (QVOJSONRemoteConfig). The
// shell maps the handler sections "LocalNotification", "PushNotifications", "CrossPromoPopup"
// and "WI" at every activation, applies the stored copy and downloads a fresh one.
//
// Readers use the properties directly (RemoteConfig::sharedInstance().admobId); each property
// is named as the game names it and fed by the key path beside it. Truths are bools; numbers
// are int, except the interstitial interval (seconds, double).
//
// Main thread, except sharedInstance, which is made once under a one-time guard.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "services/remote_config/QVOJSONRemoteConfig.h"

class RemoteConfig : public QVOJSONRemoteConfig {
public:
    static RemoteConfig& sharedInstance();
    // A new shared instance, as at the next start: built-in defaults, then the stored copy of
    // the current user-defaults store. Handler mappings and queued callbacks are dropped and a
    // running download is withdrawn. For tests.
    static void resetForTests();

    std::string remoteFileLocation() const override;
    // Registers the game's keys, in this order.
    void setupMapping() override;

    // "interstitials_providers" split at ","; nothing is trimmed.
    std::vector<std::string> getInterstitialsProviders() const;
    // Whether the system version text is given and listed exactly in "iOS7_white_list".
    bool isIniOS7WhiteList(const std::optional<std::string>& systemVersion) const;
    // The same against "pre_iOS7_white_list".
    bool isInPreiOS7WhiteList(const std::optional<std::string>& systemVersion) const;

    // --- Links ---
    std::string linkForRating;                      // "link_rating"
    std::string linkForRatingPreiOS7;               // "link_rating_pre_ios7"
    std::string linkForRatingPaidVersion;           // "link_rating_paid"
    std::string linkForRatingPreiOS7PaidVersion;    // "link_rating_pre_ios7_paid"
    std::string linkForPaidVersion;                 // "link_paid_version"
    std::string linkForPaidVersionPreiOS7;          // "link_paid_version_pre_ios7"
    std::vector<std::string> iOS7WhiteList;         // "iOS7_white_list"
    std::vector<std::string> preiOS7WhiteList;      // "pre_iOS7_white_list"
    // --- Rating prompt ---
    std::string ratingTitle;                        // "rating_title"
    std::string ratingMessage;                      // "rating_message"
    std::string ratingOkButtonText;                 // "rating_ok_button_text"
    std::string ratingCancelButtonText;             // "rating_cancel_button_text"
    std::string ratingTestName;                     // "rating_test_name"
    std::string ratingMode;                         // "rating_mode": "OnePopup" or "TwoPopups"
    int ratingAttemptToShow = 0;                    // "rating_attempt_to_show": plays before the prompt
    std::string ratingPrePopupOkButtonText;         // "rating_pre_popup_ok_button_text"
    std::string ratingPrePopupCancelButtonText;     // "rating_pre_popup_cancel_button_text"
    std::string ratingPrePopupTitle;                // "rating_pre_popup_title"
    std::string ratingPrePopupMessage;              // "rating_pre_popup_message"
    bool ratingInvertButtons = false;               // "rating_invert_buttons"
    bool ratingPrePopupInvertButtons = false;       // "rating_pre_popup_invert_buttons"
    // --- Multiplayer and screens ---
    bool multiplayerEnabled = false;                // "multiplayer_enabled_"
    bool multiplayerEnabledForNewUsers = false;     // "multiplayer_enabled_for_new_users"
    bool multiplayerIsHidden = false;               // "multiplayer_is_hidden"
    bool useLargerGADBannerSizeForiPad = false;     // "use_larger_gadbanner_size_for_iPad"
    bool displayMultiplayerButtonAtPauseScreen = false;         // "display_multiplayer_button_pause_screen"
    bool displayMultiplayerButtonAtLevelClearedScreen = false;  // "display_multiplayer_button_level_cleared_screen"
    // --- Ads ---
    std::string admobId;                            // "admob_id"
    bool interstitialsAreEnabled = false;           // "interstitials_are_enabled"
    double interstitialsTimeDelta = 0;              // "interstitials_time_delta", seconds
    bool adsControllerIsEnabled = false;            // "adsController_is_enabled"
    std::string interstitialsProviders;             // "interstitials_providers"
    // --- Menus, shop and achievements ---
    bool isModeSelectionEnabled = false;            // "is_mode_selection_enabled"
    bool showModeSelectionLocks = false;            // "show_mode_selection_locks"
    bool isRecommendedPenguinEnabled = false;       // "is_recommended_penguin_enabled"
    bool displayStaticPenguinsFirstAtShop = false;  // "display_static_penguins_first_at_shop"
    bool displayAchievementsButtonAtWorldMenu = false;  // "display_achievements_button_at_world_menu"
    bool useSeparateAchievementsLayout = false;     // "use_separate_achievements_layout"
    bool displayAchievementsCardAtShop = false;     // "display_achievements_card_at_shop"
    bool useExtendedOffersOnGameOver = false;       // "use_extended_offers_on_game_over"
    // --- Retention, interstitial versions, notifications ---
    std::vector<int> retentionDays;                 // "retention_days"
    int interstitialsConfigurationCurrentVersion = 0;   // "interstitials_configuration_current_version"
    int interstitialsEnabledMinimumVersion = 0;     // "interstitials_enabled_minimum_version"
    std::vector<int> dailyBonusNotificationDays;    // "daily_bonus_notification_days"
    std::vector<int> localNotificationsDays;        // "local_notifications_days"
    bool useViewControllerPresentManager = false;   // "use_view_controller_present_manager"
    // --- Offers, bonus round, daily bonus ---
    int offerMinLevelToShowOffer = 0;               // "min_level_to_show_ingame_offer"
    int offerMinWorldToShowOffer = 0;               // "min_world_to_show_ingame_offer"
    int offerMinTimesToDieBeforeShowOffer = 0;      // "min_times_to_die_before_ingame_offer"
    int offerMinTimesToDieConsecutivelyBeforeShowOffer = 0;  // "min_times_to_die_consecutively_before_ingame_offer"
    int useCustomizedOfferPopup = 0;                // "use_customized_offer_popup"
    std::vector<int> bonusRoundLevelsToShowBonus;   // "bonus_round_levels"
    std::string dailyBonusNotificationMessage;      // "daily_bonus_notification_message"
    int useDailyBonusCustomPopup = 0;               // "use_daily_bonus_custom_popup"
    int useRecommendedPenguinBanner = 0;            // "use_recommended_penguin_banner"

private:
    RemoteConfig();
};
