// The ad networks' client, stand-in: what every network's package does underneath, asking the
// ad service (the settings' "adServiceURL", the local vantoro-cloud by default) for one ad of
// a kind (interstitial, banner of a size, rewarded video) in a provider's name, fetching its
// creative and decoding it off the main thread, and reporting what became of the ad
// (impression, click, dismissal, completed video).
//
//   GET  <service>/ads/v1/ad?provider=P&kind=K[&location=L][&size=WxH][&app=ID]
//        {"fill": true, "id", "campaign", "creative", "link", "width", "height", "duration"}
//        or {"fill": false}
//   POST <service>/ads/v1/reports  {"id", "event"}
//
// Creatives are kept in the profile's Library/Caches/Ads/, each file named by the SHA-256 of
// its address (never by the address itself), and fetched again only when missing. Every
// request gives up after the setting "adRequestTimeoutSeconds" (8 s by default), so a network
// that never answers ends in a failure instead of waiting forever. A creative address is taken
// only over http or https; a relative one is on the ad service.
//
// Calls and completions on the main run loop; decoding runs on the client's own queue.
// Depends on: platform core (run loop, queue, log), net (HTTP), data (JSON), gfx (PNG), crypto
// (digests), storage (profile, atomic files), device (settings).
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/serial_queue.h"
#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"

namespace platform {

enum class AdKind { Interstitial, Banner, Video };
const char* adKindName(AdKind kind);  // "interstitial", "banner", "video"

// One ad the service filled, with its creative decoded.
struct Ad {
    std::string id;        // the service's id of this serving, for reports
    std::string provider;  // the network it was served in the name of
    AdKind kind = AdKind::Interstitial;
    std::string location;
    std::string campaign;
    std::string link;      // where a click leads
    Size size;             // points
    double duration = 0;   // a video's seconds
    std::shared_ptr<const Image> picture;
};

struct AdRequest {
    std::string provider;
    AdKind kind = AdKind::Interstitial;
    std::string location;     // may be empty
    std::optional<Size> size;  // a banner's: 320x50, 468x60 or 728x90 points
    std::string appId;        // the network's app id, when it has one
};

struct AdLoadResult {
    enum class Outcome { Filled, NoFill, Failed };
    Outcome outcome = Outcome::Failed;
    std::shared_ptr<const Ad> ad;  // when filled
    std::string reason;            // why not, for log lines
    bool filled() const { return outcome == Outcome::Filled; }
};

// A load under way. Cancelling it means its completion never runs.
class AdLoad {
public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};

enum class AdReport { Impression, Click, Dismiss, Complete };

class AdClient {
public:
    using Completion = std::function<void(AdLoadResult result)>;

    AdClient();
    ~AdClient();
    // The client of the run, made on first use.
    static AdClient& shared();

    // Asks for one ad; `completion` runs once on the main run loop (unless cancelled).
    std::shared_ptr<AdLoad> load(const AdRequest& request, Completion completion);
    // Tells the service what became of an ad. Fire and forget.
    void report(const Ad& ad, AdReport event);

    // Where the creative at `url` is kept: Library/Caches/Ads/<sha256 of the url>.png.
    static std::filesystem::path cacheFile(const std::string& url);
    // The service's address, without a trailing '/'; https unless the host is on this machine.
    static std::string serviceURL();
    // Reads the service's answer: the ad it describes (without its picture), or nothing with
    // the reason (no fill included) in `why`. `creativeURL` gets the creative's full address.
    static std::optional<Ad> parseAnswer(std::string_view body, const AdRequest& request, std::string* creativeURL,
                                         std::string* why);

    // Waits until the decoding queue is idle (tests).
    void waitUntilIdle();

private:
    void fetchCreative(std::shared_ptr<AdLoad> load, std::shared_ptr<Ad> ad, std::string url, Completion completion);
    void decode(std::shared_ptr<AdLoad> load, std::shared_ptr<Ad> ad, std::filesystem::path file,
                std::optional<std::string> bytes, Completion completion);

    SerialQueue queue_{"AdClient"};
};

}  // namespace platform
