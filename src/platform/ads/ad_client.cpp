/*
 * Asks the ad service for one ad, gets its picture from the cache or the network, and hands the
 * result back on the main run loop. load sends the request, parseAnswer checks the JSON,
 * fetchCreative chooses between the kept file and a download, and decode works on the client's
 * queue and posts the outcome back. The AdLoad travels along and is checked after each wait, so a
 * cancelled load ends without its completion. Failures on the way become an AdLoadResult with a
 * reason. report stands apart from this chain and ignores its response.
 */
#include "platform/ads/ad_client.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/run_loop.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/net/http_client.h"
#include "platform/net/server_url.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/profile.h"

namespace platform {

namespace {

constexpr double kDefaultTimeoutSeconds = 8;

// These names go out as "event" in a report's JSON, so changing one changes what the service
// receives.
const char* reportName(AdReport event) {
    switch (event) {
        case AdReport::Impression: return "impression";
        case AdReport::Click: return "click";
        case AdReport::Dismiss: return "dismiss";
        case AdReport::Complete: return "complete";
    }
    return "impression";
}

double timeoutSeconds() {
    const double seconds = Settings::shared().number("adRequestTimeoutSeconds", kDefaultTimeoutSeconds);
    // Zero or a negative setting falls back to 8 s. The limit holds for each request, so an ad and
    // its creative may together take twice as long.
    return seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

AdLoadResult failure(AdLoadResult::Outcome outcome, std::string reason) {
    AdLoadResult result;
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

// Runs `completion` with `result` on the main run loop unless the load was cancelled.
void finish(const std::shared_ptr<AdLoad>& load, const AdClient::Completion& completion, AdLoadResult result) {
    // Catches a cancel made after the result was posted. This does not change threads itself,
    // which is why decode posts to the main run loop before calling it.
    if (load->isCancelled()) return;
    completion(std::move(result));
}

}  // namespace

const char* adKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial: return "interstitial";
        case AdKind::Banner: return "banner";
        case AdKind::Video: return "video";
    }
    return "interstitial";
}

AdClient::AdClient() = default;
AdClient::~AdClient() = default;

AdClient& AdClient::shared() {
    static auto* client = new AdClient();
    return *client;
}

std::string AdClient::serviceURL() {
    // Callers append paths that begin with '/', so trailing ones are removed here to avoid a
    // double slash.
    std::string base = secureServerURL(Settings::shared().string("adServiceURL"));
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::filesystem::path AdClient::cacheFile(const std::string& url) {
    // The digest gives 64 hex digits whatever the address holds, so its slashes or length never
    // shape the path. Two spellings of one address get two files.
    return Profile::shared().caches() / "Ads" / (hexEncode(sha256(url)) + ".png");
}

std::optional<Ad> AdClient::parseAnswer(std::string_view body, const AdRequest& request, std::string* creativeURL,
                                        std::string* why) {
    const std::optional<Json> answer = parseJson(body, "ad answer");
    // Gives null for a body that did not parse, an answer that is no object and a missing key
    // alike, so the type checks below cover all three.
    const auto member = [&](const char* key) -> Json {
        return answer && answer->is_object() ? answer->value(key, Json()) : Json();
    };
    // Only a real boolean counts: "fill": 1 is a malformed answer, not a missing ad.
    if (!member("fill").is_boolean()) {
        *why = "the ad service's answer is not an ad";
        return std::nullopt;
    }
    // load compares the reason set here, "no fill", to tell NoFill from Failed, so the two texts
    // must stay the same.
    if (!member("fill").get<bool>()) {
        *why = "no fill";
        return std::nullopt;
    }
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const Json v = member(key);
        return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
    };
    const auto number = [&](const char* key) -> std::optional<double> {
        const Json v = member(key);
        return v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
    };
    const auto id = text("id"), creative = text("creative"), link = text("link");
    const auto width = number("width"), height = number("height"), duration = number("duration");
    // The link may be missing, but these may not. A side of 4096 is accepted; 0 or 4097 is
    // refused.
    if (!id || id->empty() || !creative || creative->empty() || !width || !height || *width <= 0 || *height <= 0 ||
        *width > 4096 || *height > 4096) {
        *why = "the ad service's answer lacks the ad's id, creative or size";
        return std::nullopt;
    }
    // A creative on the service itself, or anywhere over http or https.
    if (creative->front() == '/') {
        *creativeURL = serviceURL() + *creative;
    } else if (creative->starts_with("http://") || creative->starts_with("https://")) {
        *creativeURL = secureServerURL(*creative);
    } else {
        *why = "the ad's creative has an address the client does not fetch";
        return std::nullopt;
    }
    // The picture stays null until decode fills it in.
    Ad ad;
    ad.id = *id;
    ad.provider = request.provider;
    ad.kind = request.kind;
    ad.location = request.location;
    ad.campaign = text("campaign").value_or("");
    ad.link = link.value_or("");
    ad.size = {static_cast<float>(*width), static_cast<float>(*height)};
    ad.duration = duration && *duration > 0 ? *duration : 0;
    return ad;
}

std::shared_ptr<AdLoad> AdClient::load(const AdRequest& request, Completion completion) {
    auto load = std::make_shared<AdLoad>();
    const std::string base = serviceURL();
    if (base.empty()) {
        // Posted instead of called at once, so the caller holds the returned load before its
        // completion runs, as it does with a real request.
        RunLoop::main().post([load, completion] {
            finish(load, completion, failure(AdLoadResult::Outcome::Failed, "no ad service is set"));
        });
        return load;
    }
    HttpRequest http;
    http.url = base + "/ads/v1/ad?provider=" + percentEncode(request.provider) + "&kind=" + adKindName(request.kind);
    if (!request.location.empty()) http.url += "&location=" + percentEncode(request.location);
    if (request.size) {
        char size[32];
        // Fractions are cut off, so 320.9 is sent as 320. Two ints of up to 11 characters, the x
        // and the terminator fit in 32 bytes.
        std::snprintf(size, sizeof size, "%dx%d", static_cast<int>(request.size->width),
                      static_cast<int>(request.size->height));
        http.url += std::string("&size=") + size;
    }
    if (!request.appId.empty()) http.url += "&app=" + percentEncode(request.appId);
    http.timeoutSeconds = timeoutSeconds();
    // An answer stands for one serving, whose id the reports carry, so an earlier answer must not
    // be used again.
    http.cachePolicy = CachePolicy::ignoreLocalCache;
    HttpClient::shared().start(http, [this, load, request, completion](HttpResponse response) {
        if (load->isCancelled()) return;
        if (response.failed()) {
            finish(load, completion,
                   failure(AdLoadResult::Outcome::Failed, "the ad service did not answer: " + response.errorText));
            return;
        }
        if (response.status != 200) {
            finish(load, completion,
                   failure(AdLoadResult::Outcome::Failed, "the ad service answered " + std::to_string(response.status)));
            return;
        }
        std::string creativeURL, why;
        std::optional<Ad> ad = parseAnswer(response.body, request, &creativeURL, &why);
        if (!ad) {
            finish(load, completion,
                   failure(why == "no fill" ? AdLoadResult::Outcome::NoFill : AdLoadResult::Outcome::Failed, why));
            return;
        }
        // Shared because the decoding job still has to add the picture after this callback has
        // returned.
        fetchCreative(load, std::make_shared<Ad>(std::move(*ad)), creativeURL, completion);
    });
    return load;
}

void AdClient::fetchCreative(std::shared_ptr<AdLoad> load, std::shared_ptr<Ad> ad, std::string url,
                             Completion completion) {
    const std::filesystem::path file = cacheFile(url);
    std::error_code error;
    // An error while checking counts as a missing file and leads to a download.
    if (std::filesystem::exists(file, error)) {
        // No bytes tells decode to read the kept file instead.
        decode(load, ad, file, std::nullopt, completion);
        return;
    }
    HttpRequest http;
    http.url = url;
    http.timeoutSeconds = timeoutSeconds();
    HttpClient::shared().start(http, [this, load, ad, file, completion](HttpResponse response) {
        if (load->isCancelled()) return;
        if (response.failed() || response.status != 200) {
            finish(load, completion, failure(AdLoadResult::Outcome::Failed, "the ad's creative could not be fetched"));
            return;
        }
        decode(load, ad, file, std::move(response.body), completion);
    });
}

void AdClient::decode(std::shared_ptr<AdLoad> load, std::shared_ptr<Ad> ad, std::filesystem::path file,
                      std::optional<std::string> bytes, Completion completion) {
    RunLoop::Handle main = RunLoop::main().handle();
    queue_.async([load, ad, file, bytes = std::move(bytes), completion, main] {
        Image image;
        if (bytes) {
            image = decodePng(*bytes, "ad creative");
            // Only a picture that decodes is kept for the next time.
            if (!image.empty()) writeFileAtomically(file, *bytes);
        } else {
            image = loadPng(file);
            // A damaged file still fails this load; removing it lets the next load of the same
            // address download it again.
            if (image.empty()) {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);  // damaged: fetched again next time
            }
        }
        AdLoadResult result;
        if (image.empty()) {
            result = failure(AdLoadResult::Outcome::Failed, "the ad's creative is not a picture");
        } else {
            // Set before the result is posted, so the main run loop first sees the ad with its
            // picture in place.
            ad->picture = std::make_shared<const Image>(std::move(image));
            result.outcome = AdLoadResult::Outcome::Filled;
            result.ad = ad;
        }
        main.post([load, completion, result = std::move(result)]() mutable { finish(load, completion, std::move(result)); });
    });
}

void AdClient::report(const Ad& ad, AdReport event) {
    const std::string base = serviceURL();
    // Without a service or an id there is nothing to report to or about, so no request is made.
    if (base.empty() || ad.id.empty()) return;
    HttpRequest http;
    http.url = base + "/ads/v1/reports";
    http.method = "POST";
    http.headers.set("Content-Type", "application/json");
    http.body = writeJson(Json{{"id", ad.id}, {"event", reportName(event)}});
    http.timeoutSeconds = timeoutSeconds();
    // The response is dropped and nothing is retried, so a lost report goes unnoticed.
    HttpClient::shared().start(http, [](HttpResponse) {});
}

// Covers queued decoding only: downloads may still be running, and a posted completion may still
// wait on the main run loop.
void AdClient::waitUntilIdle() { queue_.drain(); }

}  // namespace platform
