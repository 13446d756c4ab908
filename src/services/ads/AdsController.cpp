/*
 * Decides when an interstitial may be shown, which network shows it, and when ads are fetched
 * ahead. Adapters are made through AdsAdapterClasses and kept by provider name in
 * intersticialsProtocols; showing walks interstitialProviders in order and asks each adapter in
 * turn until one shows an ad. Ids, the root view controller and the remote section have to be in
 * place before initInterstitialProviders, which reads them once to start the adapters. Activation
 * settles the first-session flag that both the gate and caching use. Banner taps arrive as
 * notifications and go out as analytics events.
 */
#include "services/ads/AdsController.h"

#include <algorithm>
#include <mutex>

#include "base/Utils.h"
#include "base/ZulFileSaver.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/ads/interstitial_network.h"
#include "platform/storage/user_defaults.h"
#include "services/ads/AdsAdapterClasses.h"
#include "services/ads/AdsControllerBannerDelegates.h"
#include "services/analytics/AdsControllerEvents.h"
#include "services/promo/Campaign.h"

namespace {

// Despite reading like a flag, this key holds the date of the first activation.
constexpr const char* kHasLaunchedOnceKey = "AdsControllerHasLaunchedOnce";
constexpr const char* kUserDidPurchaseKey = "AdsController_UserDidPurchase";
constexpr double kFirstSessionSeconds = 300;

// Returns a reference to the pointer itself, so that setInstance can put another controller in its
// place.
AdsController*& sharedSlot() {
    static AdsController* controller = nullptr;
    return controller;
}
// A once_flag cannot be set back, so it is held by pointer and setInstance swaps in a new one.
std::unique_ptr<std::once_flag>& onceGuard() {
    static auto* guard = new std::unique_ptr<std::once_flag>(std::make_unique<std::once_flag>());
    return *guard;
}

double now() { return platform::Clock::shared().now(); }

}  // namespace

AdsController& AdsController::instance() {
    std::call_once(*onceGuard(), [] {
        // After setInstance has stored a controller the guard is new and this runs again; the null
        // check keeps the stored controller from being replaced.
        if (sharedSlot() == nullptr) sharedSlot() = new AdsController();
    });
    return *sharedSlot();
}

// Does not delete the controller it replaces. With null, the next instance() makes a new one.
void AdsController::setInstance(AdsController* controller) {
    sharedSlot() = controller;
    onceGuard() = std::make_unique<std::once_flag>();
}

double AdsController::minInterval() { return instance().minInterstitialIntervalInSec; }

void AdsController::resetForTests() {
    AdsAdapterClasses::registerBuiltInClasses();
    for (const char* network : {"chartboost", "flurry", "heyzap"}) platform::InterstitialNetwork::named(network).reset();
    // Deletes a controller given through setInstance too, so such a controller has to come from
    // new. The slot is cleared right after, since it still holds the deleted address.
    delete sharedSlot();
    setInstance(nullptr);
}

AdsController::AdsController()
    : adMobBannerDelegate(std::make_shared<AdsControllerGADBannerDelegate>()),
      iAdsBannerDelegate(std::make_shared<AdsControllerIAdsBannerDelegate>()),
      multicastBannerDelegate(std::make_shared<MulticastDelegate<AdsControllerBannerDelegate>>()),
      multicastInterstitialDelegate(std::make_shared<InterstitialDelegates>()) {
    platform::NotificationCenter& center = platform::NotificationCenter::shared();
    // One row for each banner notification: its name, the provider reported to analytics, and
    // whether the tap carries a location.
    const struct {
        const char* name;
        const char* provider;
        bool withLocation;
    } taps[] = {
        {"zulPromoBannerClicked", "zulpromo", true}, {"iAdBannerClicked", "iads", false},
        {"adMobBannerClicked", "admob", false},      {"inMobiBannerClicked", "inmobi", false},
        {"moPubBannerClicked", "mopub", false},
    };
    for (const auto& tap : taps) {
        // The row is captured by copy because the table is gone once the constructor returns. The
        // controller is captured by address, so the destructor has to remove these observers.
        observers_.push_back(center.addObserver(tap.name, [this, tap](const platform::Notification& n) {
            didClickBanner(n, tap.provider, tap.withLocation);
        }));
    }
}

AdsController::~AdsController() {
    for (platform::NotificationCenter::Token token : observers_) platform::NotificationCenter::shared().removeObserver(token);
}

void AdsController::didClickBanner(const platform::Notification& notification, const char* provider, bool withLocation) {
    const auto text = [&](const char* key) -> AdsControllerEvents::Text {
        const auto found = notification.userInfo.find(key);
        if (found == notification.userInfo.end()) return std::nullopt;
        // The pointer form of any_cast gives null for another type instead of throwing, so a value
        // that is neither a string nor a campaign ends as no text.
        if (const auto* value = std::any_cast<std::string>(&found->second)) return *value;
        // The promo banner tells its campaign itself: it goes by its id.
        if (const auto* campaign = std::any_cast<std::shared_ptr<Campaign>>(&found->second); campaign && *campaign)
            return (*campaign)->campaignId;
        return std::nullopt;
    };
    AdsControllerEvents::trackBannerAdEvent(AdEventClick, withLocation ? text("location") : std::nullopt,
                                            std::string(provider), text("campaign"));
}

// --- Life cycle ----------------------------------------------------------------------------------

void AdsController::startWitRootViewController(platform::ViewController* root) { instance().rootViewController = root; }

// A. The first session: the first activation ever, and the 300 s after it.
void AdsController::checkFirstSession() {
    isFirstSession = false;
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    const platform::Value stored = defaults.object(kHasLaunchedOnceKey);
    // No stored date means this is the first activation. The date is written once and not moved
    // later, so the 300 s run from that moment.
    if (stored.isNull()) {
        isFirstSession = true;
        defaults.setObject(kHasLaunchedOnceKey, platform::Value::date(now()));
        defaults.synchronize();
        return;
    }
    // Stored at 1000 and now 1200 gives -200, above -300, so it is still the first session; at
    // 1300 it gives -300 and no longer is. A clock set back gives a positive number and counts as
    // the first session.
    const double since = stored.asDate(now()) - now();  // negative for a date past
    isFirstSession = since > -kFirstSessionSeconds;
}

// F. Activation.
void AdsController::didBecomeActive() {
    instance().checkFirstSession();
    // A copy: starting a session never changes the dictionary, but a listener might.
    const auto adapters = intersticialsProtocols;
    for (const auto& [name, adapter] : adapters) adapter->startSession();
    // Sent at every activation, whether or not the banner switch has changed.
    platform::NotificationCenter::shared().post("bannerEnabledChanged", this);
}

// Restarts the interval as if an interstitial had just been shown, so the next one has to wait the
// full time.
void AdsController::setHasShowedInterstitialToNow() { lastIntersticialDate = now(); }

// --- The gate and showing --------------------------------------------------------------------------

// B.3
bool AdsController::minIntervalBetweenIntersticialPassed() const {
    // With no show recorded yet there is nothing to wait for.
    if (!lastIntersticialDate) return true;
    // The interval must be exceeded, not just reached: with 60 s and a show at 100, the gate is
    // still closed at 160 and open just after.
    return now() - *lastIntersticialDate > minInterstitialIntervalInSec;
}

// B. The controller's own gate.
bool AdsController::shouldShowInstersticial() const {
    if (!isInterstitialEnabled_) return false;
    // The flag is worked out at activation, not here, so a session that runs past 300 s without a
    // new activation is still treated as the first.
    if (isFirstSession && !isInterstitialEnabledOnFirstSession) return false;
    if (!minIntervalBetweenIntersticialPassed()) return false;
    // Read from the stored defaults on each call, so a purchase closes the gate without any field
    // to update.
    if (userDidPurchase()) return false;
    return !Utils::isUsingSystemPreiOS6();
}

// C. The first provider in order with a ready ad shows it.
void AdsController::showInterstitialAtLocation(const std::string& location, platform::ViewController* screen) {
    if (!shouldShowInstersticial()) return;
    // A copy, so the walk is not disturbed if a show leads to a change of the list, as setValues
    // can make.
    const std::vector<std::string> order = interstitialProviders;
    for (const std::string& provider : order) {
        // Held for the call: a show may lead to the adapter's replacement.
        std::shared_ptr<AdsControllerInterstitialProtocol> adapter;
        if (auto found = intersticialsProtocols.find(provider); found != intersticialsProtocols.end()) adapter = found->second;
        // A listed provider whose adapter was not started is passed over and the next one gets its
        // turn.
        if (!adapter) continue;
        // The screen is handed on only when there is one and the adapter says it can take it;
        // otherwise the form with just the location is used.
        const bool shown = screen && adapter->respondsToShowAdAtLocationAtViewController()
                               ? adapter->showAdAtLocation(location, screen)
                               : adapter->showAdAtLocation(location);
        if (shown) {
            // Only a successful show starts the interval. With "chartboost" then "flurry" listed
            // and nothing ready in the first, flurry is asked next and the interval runs from its
            // show.
            lastIntersticialDate = now();
            return;
        }
    }
    // Reached when no provider showed an ad, which includes an empty list. A closed gate returns
    // earlier and reports nothing.
    AdsControllerEvents::trackInterstitialAdEvent(AdEventFail, location, std::string("global"));
}

void AdsController::showInterstitialAtLocationWithProvider(const std::string& location,
                                                           platform::ViewController* screen,
                                                           const std::string& provider) {
    // The same gate applies, but the provider need not be in interstitialProviders, and a failure
    // is not reported to analytics.
    if (!shouldShowInstersticial()) return;
    auto found = intersticialsProtocols.find(provider);
    if (found == intersticialsProtocols.end()) return;
    // Keeps the adapter alive during the show even if its entry in the map is replaced meanwhile.
    std::shared_ptr<AdsControllerInterstitialProtocol> adapter = found->second;
    const bool shown = screen && adapter->respondsToShowAdAtLocationAtViewController()
                           ? adapter->showAdAtLocation(location, screen)
                           : adapter->showAdAtLocation(location);
    if (shown) lastIntersticialDate = now();
}

void AdsController::addInterstitialLocation(const std::string& location, const std::string& provider) {
    // Goes straight to one adapter, without the switch and first-session checks of cacheLocation.
    // An unknown provider is ignored.
    if (AdsControllerInterstitialProtocol* adapter = adapterFor(provider)) adapter->cacheAdAtLocation(location);
}

bool AdsController::hasCachedInterstitialAt(const std::string& location, const std::string& provider) {
    AdsControllerInterstitialProtocol* adapter = adapterFor(provider);
    return adapter && adapter->isAdAvailableAtLocation(location);
}

// The pointer is not owned by the caller and may dangle once startAdapter replaces the entry, so
// use it at once and do not store it.
AdsControllerInterstitialProtocol* AdsController::adapterFor(const std::string& provider) const {
    auto found = intersticialsProtocols.find(provider);
    return found == intersticialsProtocols.end() ? nullptr : found->second.get();
}

// --- Caching ----------------------------------------------------------------------------------------

void AdsController::cacheAllInterstitials(const std::vector<std::string>& locations) {
    instance().cacheInterstitialsInAllLocations(locations);
}

void AdsController::cacheInterstitial(const std::string& location) { instance().cacheLocation(location); }

void AdsController::cacheInterstitialsInAllLocations(const std::vector<std::string>& locations) {
    for (const std::string& location : locations) cacheLocation(location);
}

// D.
void AdsController::cacheLocation(const std::string& location) {
    // The time since the last show is not checked, unlike in the gate, so an ad can be fetched
    // while the interval is still running.
    if (!isInterstitialEnabled_) return;
    if (isFirstSession && !isInterstitialEnabledOnFirstSession) return;
    // Walks a copy, which also holds on to the adapters, so a callback that changes the map cannot
    // break the loop.
    const auto adapters = intersticialsProtocols;
    for (const auto& [name, adapter] : adapters) adapter->cacheAdAtLocation(location);
}

// --- Switches and stored values -------------------------------------------------------------------------

bool AdsController::userDidPurchase() { return ZulFileSaver::userDefaults().boolean(kUserDidPurchaseKey); }

void AdsController::setUserDidPurchase(bool) {
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    defaults.setBool(kUserDidPurchaseKey, true);
    defaults.synchronize();
}

void AdsController::setIsBannerEnabled(bool enabled) {
    const bool changed = enabled != isBannerEnabled_;
    isBannerEnabled_ = enabled;
    // Sent after the field is stored, so listeners that read the switch see the new value. Setting
    // the same value again sends nothing.
    if (changed) platform::NotificationCenter::shared().post("bannerEnabledChanged", this);
}

void AdsController::setIsInterstitialEnabled(bool enabled) {
    const bool changed = enabled != isInterstitialEnabled_;
    isInterstitialEnabled_ = enabled;
    if (changed) platform::NotificationCenter::shared().post("interstitialEnabledChanged", this);
}

void AdsController::addBannerDelegate(AdsControllerBannerDelegate* listener) { multicastBannerDelegate->addDelegate(listener); }
// The listener joins the same shared object that startAdapter hands to each adapter it makes.
void AdsController::addInterstitialDelegate(AdsControllerInterstitialDelegate* listener) {
    multicastInterstitialDelegate->addDelegate(listener);
}
void AdsController::removeBannerDelegate(AdsControllerBannerDelegate* listener) {
    multicastBannerDelegate->removeDelegate(listener);
}
void AdsController::removeInterstitialDelegate(AdsControllerInterstitialDelegate* listener) {
    multicastInterstitialDelegate->removeDelegate(listener);
}

// --- Adapters (E) ----------------------------------------------------------------------------------------

template <class Make>
void AdsController::startAdapter(const char* className, const std::string& provider, const char* missingLine, Make make) {
    // The class is looked up before anything changes: when the name is not registered, the log
    // line is written and an earlier adapter for this provider stays in place.
    const InterstitialAdapterClass* adapterClass = AdsAdapterClasses::interstitialClass(className);
    if (adapterClass == nullptr) {
        platform::logLine(missingLine);
        return;
    }
    InterstitialAdapterArguments arguments;
    arguments.multicastInterstitialDelegate = multicastInterstitialDelegate;
    // The caller's function adds what its own network needs; the delegate is already filled in for
    // all of them.
    make(arguments);
    std::shared_ptr<AdsControllerInterstitialProtocol> adapter = (*adapterClass)(arguments);
    if (!adapter) return;
    // The one it replaces goes now, unless an ad of its own is still on screen.
    intersticialsProtocols[provider] = adapter;
    // Started only once it is in the map, so code that looks the provider up during the start
    // finds the new adapter.
    adapter->startSession();
}

void AdsController::initChartboostWithId(const std::string& appId, const std::string& Signature) {
    startAdapter("AdsControllerInterstitialChartboost", "chartboost", "Could not find the charboost manager",
                 [&](InterstitialAdapterArguments& a) {
                     a.chartboostId = appId;
                     a.chartboostSignature = Signature;
                 });
}

void AdsController::initFlurry() {
    startAdapter("AdsControllerInterstitialFlurry", "flurry", "Could not find the flurry manager",
                 [&](InterstitialAdapterArguments& a) {
                     // Copied when the adapter is made, so startWitRootViewController has to be
                     // called before this.
                     a.rootViewController = rootViewController;
                     a.testMode = testMode;
                 });
}

void AdsController::initZulPromoWithPromoConfigURL(const std::string&, double, const std::vector<std::string>&) {
    // This name is not among the built-in classes, so unless one is added through
    // setInterstitialClass the call just writes the log line.
    startAdapter("AdsControllerInterstitialZulPromo", "zulpromo", "Could not find the zul promo manager",
                 [](InterstitialAdapterArguments&) {});
}

void AdsController::initHeyzap() {
    startAdapter("AdsControllerInterstitialHeyzap", "heyzap", "Could not find the heyzap manager",
                 [](InterstitialAdapterArguments&) {});
}

void AdsController::initAppLovin() {
    startAdapter("AdsControllerInterstitialAppLovin", "applovin", "Could not find the app lovin manager",
                 [](InterstitialAdapterArguments&) {});
}

void AdsController::initMoPubWithMoPubAdUnitId(const std::string& unitId) {
    startAdapter("AdsControllerInterstitialMoPub", "mopub", "Could not find the mopub manager",
                 [&](InterstitialAdapterArguments& a) {
                     a.rootViewController = rootViewController;
                     a.unitId = unitId;
                 });
}

void AdsController::initInterstitialProviders() {
    // With the switch off no adapter is made, and turning it on later does not make them: this has
    // to be called again.
    if (!isInterstitialEnabled_) return;
    const auto listed = [&](const char* name) {
        return std::find(interstitialProviders.begin(), interstitialProviders.end(), name) != interstitialProviders.end();
    };
    // Both the id and the signature are needed; with either one empty the network is left out even
    // when it is listed.
    if (listed("chartboost") && !chartboostId.empty() && !chartboostSignature.empty())
        initChartboostWithId(chartboostId, chartboostSignature);
    if (listed("flurry")) initFlurry();
    if (listed("heyzap")) initHeyzap();
    if (listed("applovin")) initAppLovin();
    if (listed("mopub") && !moPubIntsAdUnitId.empty()) initMoPubWithMoPubAdUnitId(moPubIntsAdUnitId);
}

// --- Remote section ------------------------------------------------------------------------------------

void AdsController::setValues(const platform::Json& value, const std::string&) {
    if (!value.is_object()) return;
    // An absent key leaves its field as it was. A value of the wrong type also leaves the field
    // alone, but is reported under its key, and the remaining keys are still read.
    const auto each = [&](const char* key, auto apply) {
        if (!value.contains(key)) return;
        if (!apply(value[key])) sendRemoteConfigErrorOnParam(key);
    };
    // Makes a setter for one switch. It holds a reference to the member itself, so the value is
    // written straight to the field without the notifications of the setters above. A number
    // counts as on unless it is 0; a string such as "true" is refused.
    const auto truth = [](bool& field) {
        return [&field](const platform::Json& v) {
            if (!v.is_number() && !v.is_boolean()) return false;
            field = v.is_boolean() ? v.get<bool>() : v.get<double>() != 0;
            return true;
        };
    };
    const auto names = [](const platform::Json& v, std::vector<std::string>& into) {
        if (!v.is_array()) return false;
        // Built aside and moved in at the end, so a value that is not an array leaves the old list
        // whole. Entries that are not strings are dropped: ["chartboost", 5, "flurry"] gives two
        // names.
        std::vector<std::string> list;
        for (const platform::Json& n : v)
            if (n.is_string()) list.push_back(n.get<std::string>());
        into = std::move(list);
        return true;
    };
    each("min_interstitial_interval", [&](const platform::Json& v) {
        if (!v.is_number()) return false;
        minInterstitialIntervalInSec = v.get<double>();
        return true;
    });
    each("is_interstitial_enabled_on_first_session", truth(isInterstitialEnabledOnFirstSession));
    each("is_interstitial_enabled", truth(isInterstitialEnabled_));
    each("is_banner_enabled_on_first_session", truth(isBannerEnabledOnFirstSession));
    each("is_banner_enabled", truth(isBannerEnabled_));
    // Changes only the order and choice of providers. A newly listed network is passed over when
    // showing until its adapter has been started.
    each("interstitial_provider_list", [&](const platform::Json& v) { return names(v, interstitialProviders); });
    each("banner_provider_list", [&](const platform::Json& v) {
        std::vector<std::string> list;
        if (!names(v, list)) return false;
        bannerProviders = std::move(list);
        return true;
    });
    each("ad_mob_id", [&](const platform::Json& v) {
        if (!v.is_string()) return false;
        adMobUnitID = v.get<std::string>();
        return true;
    });
}
