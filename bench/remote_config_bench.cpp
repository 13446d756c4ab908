// Remote configuration benchmarks.
//   ApplyFullDocument: the configuration document with every key of the game, its four handler
//   sections and two version sections, applied to the shared configuration (aim: under 1 ms).
//   CloudRevalidation: vantoro-cloud answering GET /vantoro/config.json with a matching entity
//   tag (304) over one kept-alive connection; items per second are requests a second (aim:
//   20,000 or more).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <string>

#include "cloud_process.h"

#include "base/ZulFileSaver.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/worldinfo/WorldInfoManager.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

using benchsupport::Cloud;
using benchsupport::scratchFolder;

// A handler that keeps the size of what it is given.
struct Keeper : XRBaseRemoteConfigProtocol {
    // A running total over all calls, not the size of the latest section; it grows with each
    // application of the document.
    size_t size = 0;
    void setValues(const platform::Json& value, const std::string&) override { size += value.size(); }
};

// Builds the document once, before the timed loop, so parsing the text is not part of the measured
// time. The four sections that go to handlers (WI, PushNotifications, LocalNotification and
// CrossPromoPopup) sit inside the defaults, next to the plain keys.
platform::Json fullDocument() {
    platform::Json defaults = platform::Json::parse(R"({
      "link_rating": "https://example.invalid/rate", "link_rating_pre_ios7": "https://example.invalid/rate6",
      "link_rating_paid": "https://example.invalid/rp", "link_rating_pre_ios7_paid": "https://example.invalid/rp6",
      "link_paid_version": "https://example.invalid/paid", "link_paid_version_pre_ios7": "https://example.invalid/paid6",
      "iOS7_white_list": ["7.0", "7.0.1"], "pre_iOS7_white_list": ["6.1.4"],
      "rating_title": "Congratulations!", "rating_message": "Five stars?", "rating_ok_button_text": "Rate it",
      "rating_cancel_button_text": "No, thanks", "rating_test_name": "t1", "rating_mode": "TwoPopups",
      "rating_attempt_to_show": 6, "rating_pre_popup_ok_button_text": "Yes", "rating_pre_popup_cancel_button_text": "No",
      "rating_pre_popup_title": "", "rating_pre_popup_message": "Love Vantoro?", "rating_invert_buttons": 1,
      "rating_pre_popup_invert_buttons": 0, "multiplayer_enabled_": 1, "multiplayer_enabled_for_new_users": 1,
      "multiplayer_is_hidden": 0, "use_larger_gadbanner_size_for_iPad": 1, "display_multiplayer_button_pause_screen": 1,
      "display_multiplayer_button_level_cleared_screen": 1, "admob_id": "unit", "interstitials_are_enabled": 1,
      "interstitials_time_delta": 90.5, "adsController_is_enabled": 1, "interstitials_providers": "applovin,chartboost",
      "is_mode_selection_enabled": 1, "show_mode_selection_locks": 1, "is_recommended_penguin_enabled": 1,
      "display_static_penguins_first_at_shop": 0, "display_achievements_button_at_world_menu": 1,
      "use_separate_achievements_layout": 0, "display_achievements_card_at_shop": 1,
      "use_extended_offers_on_game_over": 1, "retention_days": [1, 2, 3, 4, 5, 6, 7, 10, 14, 21, 28, 35, 42],
      "interstitials_configuration_current_version": 3, "interstitials_enabled_minimum_version": 1,
      "daily_bonus_notification_days": [1, 3, 7], "local_notifications_days": [1, 2, 6, 14, 30, 45, 60, 75, 90],
      "use_view_controller_present_manager": 1, "min_level_to_show_ingame_offer": 7,
      "min_world_to_show_ingame_offer": 0, "min_times_to_die_before_ingame_offer": 4,
      "min_times_to_die_consecutively_before_ingame_offer": 2, "use_customized_offer_popup": 1,
      "bonus_round_levels": [12, 28], "daily_bonus_notification_message": "Your daily bonus is available!",
      "use_daily_bonus_custom_popup": 1, "use_recommended_penguin_banner": 0,
      "PushNotifications": {"country_codes_push_at_startup": ["BR"], "specific_country_codes_to_send_push": ["all"]},
      "LocalNotification": [{"message": "Come back", "after": 86400}],
      "CrossPromoPopup": {"id": "promo1", "countries": ["US", "BR"]}})");
    platform::Json wi = platform::Json::object();
    for (int level = 1; level <= 8; ++level) {
        // Each level gets three falling values: level 1 has 31, 26 and 21, and level 8 has 38, 33
        // and 28.
        wi[std::to_string(level)] = {{"1", 30.0 + level}, {"2", 25.0 + level}, {"3", 20.0 + level}};
    }
    defaults["WI"] = {{"6", wi}};
    // The two version sections repeat keys that the defaults already set, with other values:
    // rating_attempt_to_show is 6 in the defaults and 4 under "1.0+", and interstitials_time_delta
    // is 90.5 in the defaults and 60 under "2.0-".
    return {{"defaults", defaults},
            {"1.0+", {{"rating_attempt_to_show", 4}}},
            {"2.0-", {{"interstitials_time_delta", 60}}},
            {"multiplayer", {{"min_version", "1.0"}}}};
}

void ApplyFullDocument(benchmark::State& state) {
    platform::Profile::setShared(scratchFolder() / "profile");
    // The store is a local whose address is handed to ZulFileSaver, so it must outlive every use
    // of the configuration below.
    platform::UserDefaults store(scratchFolder() / "defaults.plist");
    ZulFileSaver::setUserDefaults(&store);
    RemoteConfig::resetForTests();
    RemoteConfig& config = RemoteConfig::sharedInstance();
    WorldInfoManager table;
    Keeper push, local, promo;
    // The WI section goes to a real WorldInfoManager, so its work counts in the result. The other
    // three go to Keepers, which only add up a size and so cost next to nothing. The configuration
    // is given the addresses of these locals, which must stay alive while the document is applied.
    config.mapRemoteKeyPath("WI", &table);
    config.mapRemoteKeyPath("PushNotifications", &push);
    config.mapRemoteKeyPath("LocalNotification", &local);
    config.mapRemoteKeyPath("CrossPromoPopup", &promo);
    const platform::Json document = fullDocument();
    for (auto _ : state) {
        // The same document is applied each time to the same object, so from the second iteration
        // on this measures applying values that were already applied before.
        config.applyMapping(document);
        benchmark::DoNotOptimize(config.ratingAttemptToShow);
    }
    // The clean-up runs while the handlers and the store still exist, and the shared pointer to
    // the store is cleared before the store itself is destroyed on return.
    RemoteConfig::resetForTests();
    ZulFileSaver::setUserDefaults(nullptr);
}
BENCHMARK(ApplyFullDocument)->Unit(benchmark::kMicrosecond);

void CloudRevalidation(benchmark::State& state) {
    // Static because the library may call this function several times with growing iteration
    // counts; one server process then serves them all.
    static Cloud cloud(VANTORO_CLOUD_PROGRAM);
    if (cloud.port == 0) {
        state.SkipWithError("vantoro-cloud did not start");
        return;
    }
    httplib::Client client("127.0.0.1", cloud.port);
    client.set_keep_alive(true);
    // This request opens the connection outside the timed loop and supplies the entity tag. The
    // result is tested before its status, since a failed exchange holds no response to read.
    const httplib::Result first = client.Get("/vantoro/config.json");
    if (!first || first->status != 200) {
        state.SkipWithError("no configuration document");
        return;
    }
    // The headers are built once and sent unchanged, so the loop times only the exchange.
    const httplib::Headers conditional{{"If-None-Match", first->get_header_value("ETag")}};
    for (auto _ : state) {
        const httplib::Result answer = client.Get("/vantoro/config.json", conditional);
        // Any other status ends the benchmark: a 200, for instance, would carry the whole
        // document, and the rate would no longer be that of revalidation.
        if (!answer || answer->status != 304) {
            state.SkipWithError("not a 304 answer");
            return;
        }
    }
    // One iteration is one request, so 40,000 iterations in 2 seconds are reported as 20,000 items
    // per second.
    state.SetItemsProcessed(state.iterations());
}
// The server works in another process, and this thread's processor time would leave out the wait
// for its answers. Wall-clock time makes the rate one of completed requests.
BENCHMARK(CloudRevalidation)->UseRealTime();

}  // namespace
