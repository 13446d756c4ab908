// The ad service: what answers the game's ad networks on this machine. For every provider name
// the game's ad adapters use it serves house ads of the game's own (the campaigns the art
// generator drew into the bundle's ads/ folder: outfits, a world, the removal of ads) as
// interstitials, banners of 320x50, 468x60 and 728x90 points and rewarded videos, and keeps
// what it served and what the game reported about each ad.
//
//   GET  /ads/v1/ad?provider=P&kind=K[&location=L][&size=WxH][&app=ID]
//        K: interstitial, banner (with a size) or video. 200 with
//          {"fill": true, "id", "provider", "kind", "campaign", "creative": "/ads/v1/creatives/FILE",
//           "link", "width", "height", "duration"}  (points; duration: a video's seconds)
//        or {"fill": false} when the provider's fill rate says no; 400 for an unknown provider,
//        kind or size; 500 when the store fails. The answer waits the provider's answer delay.
//   GET  /ads/v1/creatives/FILE      a creative's PNG (only files of the campaigns); else 404.
//   POST /ads/v1/reports             {"id": ID, "event": "impression" | "click" | "dismiss" |
//        "complete"}: kept; 204. 404 for an id never served, 429 past 10 reports of one event for
//        one ad, 400 for anything else.
//   GET  /ads/v1/pages/CAMPAIGN      the campaign's page, where a click on its ad leads.
// Each is one row of the table in ad_service.cpp (its route, the parameters it takes, what
// answers it); it takes only the parameters named, each once: another, or one given twice, is
// refused, 400 naming it.
//
// Fill: each provider has a fill rate in [0, 1] (1 unless set); its n-th request (from 0) is
// filled when floor((n + 1) * rate) > floor(n * rate), so a rate of 0.5 fills every second
// request, the same way at every run. Campaigns take turns, per kind.
// `vantoro-cloud ads-provider NAME [--fill-rate R] [--answer-delay S]` changes a provider's
// settings (also while the server runs); `vantoro-cloud ads` prints the settings and every
// request with its reports as JSON.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/cloud_store.h"
#include "platform/data/json.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"


namespace cloud {

class AdService {
public:
    explicit AdService(CloudStore& store) : store_(store) {}

    // Creates the service's tables and reads the campaigns. False, with the reason, on failure;
    // missing campaigns only leave every request unfilled (with a line on standard error).
    bool prepare(std::string* error);
    void registerRoutes(HttpServer& server);
    // The server's own address, "http://127.0.0.1:PORT", for the campaigns' links.
    void setBaseUrl(std::string base) { base_ = std::move(base); }

    struct Request {
        std::string provider, kind, location, size, app;
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        double delaySeconds = 0;  // to wait before answering
    };
    Answer serve(const Request& request);
    Answer report(std::string_view body);
    Answer creative(const std::string& file) const;
    Answer page(const std::string& campaign) const;

    // A provider's settings; values not given stay.
    bool configure(const std::string& provider, std::optional<double> fillRate, std::optional<double> answerDelay,
                   std::string* error);
    // {"providers": {NAME: {"fillRate", "answerDelay", "requests"}}, "served": [{"id", "provider",
    //  "kind", "location", "size", "fill", "campaign", "time", "reports": [{"event", "time"}]}]}
    platform::Json dump();

    static bool isProvider(std::string_view name);
    static bool isKind(std::string_view kind);
    // "320x50", "468x60", "728x90".
    static bool isBannerSize(std::string_view size);
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();

private:
    struct Campaign {
        std::string id, headline, tagline;
    };
    const Campaign* findCampaign(std::string_view id) const;

    CloudStore& store_;
    std::vector<Campaign> campaigns_;
    std::string base_ = "http://127.0.0.1:8080";
};

}  // namespace cloud
