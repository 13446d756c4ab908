/*
 * Answers ad requests with house ads under the names of known providers, and records in the store
 * what was asked, served and reported. The tables and the campaign list must be prepared before
 * requests arrive. A request passes the checks of the operations table, then a per-provider
 * counter decides whether it is filled and the campaigns take turns. The id in a filled answer is
 * what later reports name, while its creative and link lead back to the image and page routes.
 * Database work runs under the store's lock, and the settings that steer filling and delay are
 * read afresh for each ad request.
 */
#include "ad_service.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "common/cloud_http.h"
#include "common/cloud_text.h"
#include "http/operation_parameters.h"
#include "platform/core/bundle.h"
#include "platform/data/statement.h"
#include "platform/data/transaction.h"
#include "platform/storage/atomic_file.h"

namespace cloud {

namespace {

using platform::Json;
using platform::Statement;

// Names are compared exactly, so a different case is an unknown provider. The same text is the
// primary key in ad_providers.
constexpr std::array<std::string_view, 11> kProviders = {"chartboost", "applovin", "flurry", "heyzap", "mopub",
                                                          "zulpromo",   "iads",     "admob",  "inmobi", "vungle",
                                                          "adcolony"};
constexpr std::array<std::string_view, 3> kKinds = {"interstitial", "banner", "video"};
// The form matters as well as the value: serve reads width and height out of this text, and
// creativeFile puts it into a file name.
constexpr std::array<std::string_view, 3> kBannerSizes = {"320x50", "468x60", "728x90"};
constexpr std::array<std::string_view, 4> kReportEvents = {"impression", "click", "dismiss", "complete"};
constexpr double kVideoSeconds = 15;
// The limit is in seconds and is repeated as text in configure's error message, so the two must
// change together.
constexpr double kLongestAnswerDelay = 120;
// Reports of one event an ad takes: a player sees an ad once and may tap it a few times.
constexpr std::int64_t kMostReportsOfAnEvent = 10;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// For statements that return no rows: a row counts as failure here, as does a statement that could
// not be prepared.
bool done(Statement& statement) { return statement.isValid() && statement.step() == Statement::Step::Done; }

template <size_t N> bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

AdService::Answer plain(int status, const std::string& text) { return {status, text + "\n", "text/plain"}; }

// What a report takes: the members of its JSON body (its address none).
constexpr Operation<> kReport = {
    .name = "a report", .method = "POST", .path = "/ads/v1/reports", .parameters = {"id", "event"}, .body = Body::json};

// The creative file of a campaign for a kind and banner size.
std::string creativeFile(const std::string& campaign, const std::string& kind, const std::string& size) {
    // A campaign "sale" gives "sale-320x50.png" for a banner of that size and "sale-video.png" for
    // a video. The size is ignored for kinds other than banner. Both serve and creative build
    // names here, so an address handed out is one that can be found again.
    return campaign + "-" + (kind == "banner" ? size : kind) + ".png";
}

}  // namespace

bool AdService::isProvider(std::string_view name) { return listed(kProviders, name); }
bool AdService::isKind(std::string_view kind) { return listed(kKinds, kind); }
bool AdService::isBannerSize(std::string_view size) { return listed(kBannerSizes, size); }

// Fails only when the tables cannot be made. Missing campaigns leave the service running with
// unfilled answers.
bool AdService::prepare(std::string* error) {
    {
        // The inner block gives the lock back before the campaign file is read.
        std::lock_guard lock(store_.lock());
        // Existing tables are kept, so settings, counters and records outlast a restart if the
        // database does. The index serves the count of one ad's reports of one event.
        const bool ok = store_.database().exec(
            "CREATE TABLE IF NOT EXISTS ad_providers (name TEXT PRIMARY KEY, fill_rate REAL NOT NULL DEFAULT 1, "
            "  answer_delay REAL NOT NULL DEFAULT 0, requests INTEGER NOT NULL DEFAULT 0);"
            "CREATE TABLE IF NOT EXISTS ad_served (id TEXT PRIMARY KEY, received REAL NOT NULL, provider TEXT NOT NULL, "
            "  kind TEXT NOT NULL, location TEXT NOT NULL, size TEXT NOT NULL, app TEXT NOT NULL, "
            "  filled INTEGER NOT NULL, campaign TEXT NOT NULL);"
            "CREATE TABLE IF NOT EXISTS ad_reports (id INTEGER PRIMARY KEY AUTOINCREMENT, ad TEXT NOT NULL, "
            "  event TEXT NOT NULL, received REAL NOT NULL);"
            "CREATE INDEX IF NOT EXISTS ad_reports_by_ad ON ad_reports (ad, event);");
        if (!ok) {
            *error = "cannot prepare the ad tables: " + store_.database().lastErrorMessage();
            return false;
        }
    }
    // Makes a second call replace the list instead of adding the same campaigns again.
    campaigns_.clear();
    // Each step passes on an empty optional, so a file that is missing, unreadable or not JSON
    // leads to the same empty list.
    const std::optional<std::filesystem::path> file = platform::Bundle::main().pathForResource("ads/campaigns.json");
    const std::optional<std::string> text = file ? platform::readWholeFile(*file) : std::nullopt;
    const std::optional<Json> list = text ? platform::parseJson(*text, "ad campaigns") : std::nullopt;
    if (list && list->is_object() && (*list)["campaigns"].is_array()) {
        for (const Json& entry : (*list)["campaigns"]) {
            // An entry without a text id is left out, because the id forms its file names and page
            // address.
            if (!entry.is_object() || !entry.value("id", Json()).is_string()) continue;
            campaigns_.push_back(
                {entry["id"].get<std::string>(), entry.value("headline", ""), entry.value("tagline", "")});
        }
    }
    if (campaigns_.empty())
        std::fprintf(stderr, "vantoro-cloud: the house ads were not generated; every ad request goes unfilled\n");
    return true;
}

// The pointer leads into campaigns_ and holds only until prepare clears that list; an unknown id
// gives null.
const AdService::Campaign* AdService::findCampaign(std::string_view id) const {
    for (const Campaign& c : campaigns_)
        if (c.id == id) return &c;
    return nullptr;
}

// Bad input is refused before the lock is taken, so it leaves no record and does not advance the
// provider's counter. After that the fill decision, the counter and the record belong to one
// transaction.
AdService::Answer AdService::serve(const Request& request) {
    if (!isProvider(request.provider)) return plain(400, "unknown provider");
    if (!isKind(request.kind)) return plain(400, "unknown kind: interstitial, banner or video");
    if (request.kind == "banner" && !isBannerSize(request.size)) return plain(400, "a banner's size: 320x50, 468x60 or 728x90");
    // The limit counts bytes, not characters, so accented text reaches it sooner.
    if (request.location.size() > 200 || request.app.size() > 200) return plain(400, "location or app too long");
    if (!isUtf8(request.location) || !isUtf8(request.app)) return plain(400, "location and app must be UTF-8 text");

    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    // Declared after the lock, so it is destroyed first and ends while the store is still held.
    // Early returns below leave without reaching commit.
    platform::Transaction transaction(db);
    // A provider's first request creates its row with the defaults: fill rate 1, no delay, no
    // requests. The SELECT after it can then count on finding a row.
    Statement add = db.prepare("INSERT OR IGNORE INTO ad_providers (name) VALUES (?1)");
    Statement settings = db.prepare("SELECT fill_rate, answer_delay, requests FROM ad_providers WHERE name = ?1");
    if (!transaction.isActive() || !add.isValid() || !add.bindText(1, request.provider) || !done(add) ||
        !settings.isValid() || !settings.bindText(1, request.provider) || settings.step() != Statement::Step::Row) {
        return plain(500, "the store failed");
    }
    // configure checks the same ranges before storing; the clamps also cover values that reached
    // the table another way.
    const double rate = std::clamp(settings.columnDouble(0), 0.0, 1.0);
    const double delay = std::clamp(settings.columnDouble(1), 0.0, kLongestAnswerDelay);
    const std::int64_t n = settings.columnInt64(2);
    // The values are copied out, so the read is closed before the same table is updated.
    settings.finalize();
    // Fills when the running total n * rate passes a whole number, which spreads the ads evenly
    // and without chance. At rate 0.25 with n = 3, floor(1.0) is above floor(0.75), so the fourth
    // request is filled and the three before it are not. Rate 1 fills each request and rate 0
    // none, and without campaigns nothing is filled.
    const bool filled = !campaigns_.empty() && std::floor(static_cast<double>(n + 1) * rate) >
                                                   std::floor(static_cast<double>(n) * rate);
    // Campaigns take turns within a kind.
    std::string campaign;
    if (filled) {
        // Counts the filled ads of this kind across all providers, before this one is stored. With
        // three campaigns, counts 0, 1, 2 and 3 pick entries 0, 1, 2 and 0. The modulo is reached
        // only when the list is not empty, because filled requires that.
        Statement count = db.prepare("SELECT COUNT(*) FROM ad_served WHERE kind = ?1 AND filled = 1");
        if (!count.isValid() || !count.bindText(1, request.kind) || count.step() != Statement::Step::Row)
            return plain(500, "the store failed");
        campaign = campaigns_[static_cast<size_t>(count.columnInt64(0)) % campaigns_.size()].id;
    }
    // Unfilled requests get an id too, for their row in ad_served, but the answer does not show
    // it.
    const std::string id = randomRequestId();
    Statement counted = db.prepare("UPDATE ad_providers SET requests = requests + 1 WHERE name = ?1");
    Statement served = db.prepare(
        "INSERT INTO ad_served (id, received, provider, kind, location, size, app, filled, campaign) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    // The chain stops at the first failure, so commit runs only after both writes succeed. The
    // counter goes up for unfilled requests as well; the fill rule needs that to move on. A size
    // sent with another kind is stored as empty text.
    if (!counted.isValid() || !counted.bindText(1, request.provider) || !done(counted) || !served.isValid() ||
        !served.bindText(1, id) || !served.bindDouble(2, nowSeconds()) || !served.bindText(3, request.provider) ||
        !served.bindText(4, request.kind) || !served.bindText(5, request.location) ||
        !served.bindText(6, request.kind == "banner" ? request.size : "") || !served.bindText(7, request.app) ||
        !served.bindInt(8, filled ? 1 : 0) || !served.bindText(9, campaign) || !done(served) || !transaction.commit()) {
        return plain(500, "the store failed");
    }

    // An unfilled answer carries this one member and nothing else.
    Json answer = {{"fill", filled}};
    if (filled) {
        // Interstitials and videos keep 480 by 320. A banner overwrites both numbers from its
        // checked size, so "728x90" gives 728 and 90.
        int width = 480, height = 320;
        if (request.kind == "banner") std::sscanf(request.size.c_str(), "%dx%d", &width, &height);
        answer["id"] = id;
        answer["provider"] = request.provider;
        answer["kind"] = request.kind;
        answer["campaign"] = campaign;
        answer["creative"] = "/ads/v1/creatives/" + creativeFile(campaign, request.kind, request.size);
        // The link is a full address starting with base_, whereas the creative above is a path on
        // this server.
        answer["link"] = base_ + "/ads/v1/pages/" + campaign;
        answer["width"] = width;
        answer["height"] = height;
        answer["duration"] = request.kind == "video" ? kVideoSeconds : 0.0;
    }
    // The delay is only passed along, for filled and unfilled answers alike. The waiting happens
    // in registerRoutes, after the lock has been released.
    return {200, platform::writeJson(answer), "application/json", delay};
}

// Takes an event for an ad served earlier and answers 204 without a body once it is stored. The
// shape of the body is checked before the lock is taken.
AdService::Answer AdService::report(std::string_view body) {
    const JsonBody read = readJsonBody(body, "ad report");
    const std::optional<Json>& report = read.value;
    if (!report || !report->is_object()) return plain(400, "a report is a JSON object");
    if (const auto why = refusedRepeat(read, kReport.name)) return plain(400, *why);
    if (const auto why = refusedMember(*report, kReport)) return plain(400, *why);
    // A missing member becomes null, so the string test below refuses absent and wrongly typed
    // values together.
    const Json id = report->value("id", Json());
    const Json event = report->value("event", Json());
    if (!id.is_string() || !event.is_string() || !listed(kReportEvents, event.get<std::string>()))
        return plain(400, "a report names an ad's \"id\" and an \"event\": impression, click, dismiss or complete");
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    // Requires a filled ad: the id of an unfilled request is in the table too, but there was
    // nothing to see or tap.
    Statement known = db.prepare("SELECT 1 FROM ad_served WHERE id = ?1 AND filled = 1");
    if (!known.isValid() || !known.bindText(1, id.get<std::string>())) return plain(500, "the store failed");
    // A failed step and an empty result are kept apart: the first is the server's error, 500, the
    // second an unknown ad, 404.
    const Statement::Step found = known.step();
    if (found == Statement::Step::Error) return plain(500, "the store failed");
    if (found != Statement::Step::Row) return plain(404, "no such ad");
    known.finalize();
    // Count and insert happen under the same lock, so two reports arriving together cannot both
    // take the last place. Events are counted separately: an ad with ten clicks refuses the
    // eleventh with 429 but still takes an impression.
    Statement count = db.prepare("SELECT COUNT(*) FROM ad_reports WHERE ad = ?1 AND event = ?2");
    if (!count.isValid() || !count.bindText(1, id.get<std::string>()) || !count.bindText(2, event.get<std::string>()) ||
        count.step() != Statement::Step::Row)
        return plain(500, "the store failed");
    if (count.columnInt64(0) >= kMostReportsOfAnEvent) return plain(429, "this ad has all the reports of that event it takes");
    count.finalize();
    Statement add = db.prepare("INSERT INTO ad_reports (ad, event, received) VALUES (?1, ?2, ?3)");
    if (!add.isValid() || !add.bindText(1, id.get<std::string>()) || !add.bindText(2, event.get<std::string>()) ||
        !add.bindDouble(3, nowSeconds()) || !done(add)) {
        return plain(500, "the store failed");
    }
    return {204, "", "text/plain"};
}

AdService::Answer AdService::creative(const std::string& file) const {
    // Only the files the campaigns name: nothing from the request reaches a path otherwise.
    for (const Campaign& c : campaigns_) {
        // Builds each permitted name and compares it with the request. Interstitial and video
        // ignore the size, so their name simply comes up three times; a campaign has five
        // different names in all.
        for (std::string_view kind : kKinds) {
            for (std::string_view size : kBannerSizes) {
                const std::string name = creativeFile(c.id, std::string(kind), std::string(size));
                if (name != file) continue;
                const auto path = platform::Bundle::main().pathForResource("ads/" + name);
                const std::optional<std::string> bytes = path ? platform::readWholeFile(*path) : std::nullopt;
                // The name is right but its image is absent from the bundle, so the text differs
                // from that of an unknown name.
                if (!bytes) return plain(404, "the creative was not generated");
                return {200, *bytes, "image/png"};
            }
        }
    }
    return plain(404, "no such creative");
}

AdService::Answer AdService::page(const std::string& campaign) const {
    const Campaign* c = findCampaign(campaign);
    if (c == nullptr) return plain(404, "no such campaign");
    // Headline and tagline come from the campaign file as plain text and are escaped, so a "<" or
    // "&" in them shows as a character and does not become markup.
    return {200,
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vantoro: " + markupEscaped(c->headline) +
                "</title></head>\n<body><h1>" + markupEscaped(c->headline) + "</h1><p>" + markupEscaped(c->tagline) +
                "</p><p>Find it in the game's shop.</p></body></html>\n",
            "text/html; charset=utf-8"};
}

// Changes one provider's fill rate, answer delay or both; an absent value leaves the stored one as
// it is. The next ad request reads the new settings. The request counter is not reset, so the fill
// pattern goes on from its present position.
bool AdService::configure(const std::string& provider, std::optional<double> fillRate,
                          std::optional<double> answerDelay, std::string* error) {
    if (!isProvider(provider)) {
        *error = "no ad provider named " + provider;
        return false;
    }
    // Written as a negated range because comparisons with NaN are false: this form refuses NaN,
    // while testing for below 0 or above 1 would let it through.
    if (fillRate && !(*fillRate >= 0 && *fillRate <= 1)) {
        *error = "a fill rate is a number from 0 to 1";
        return false;
    }
    if (answerDelay && !(*answerDelay >= 0 && *answerDelay <= kLongestAnswerDelay)) {
        *error = "an answer delay is a number of seconds from 0 to 120";
        return false;
    }
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    // Lets a provider be configured before its first request, since the UPDATE alone would match
    // no row and change nothing.
    Statement add = db.prepare("INSERT OR IGNORE INTO ad_providers (name) VALUES (?1)");
    Statement set = db.prepare(
        "UPDATE ad_providers SET fill_rate = COALESCE(?2, fill_rate), answer_delay = COALESCE(?3, answer_delay) "
        "WHERE name = ?1");
    // An absent value is bound as NULL, and COALESCE then falls back to the column's current
    // value.
    const bool ok = add.isValid() && add.bindText(1, provider) && done(add) && set.isValid() &&
                    set.bindText(1, provider) && (fillRate ? set.bindDouble(2, *fillRate) : set.bindNull(2)) &&
                    (answerDelay ? set.bindDouble(3, *answerDelay) : set.bindNull(3)) && done(set);
    if (!ok) *error = "the store refused the settings: " + db.lastErrorMessage();
    return ok;
}

// Gathers the three tables into one JSON value under a single lock, so no request can change them
// between the queries. Providers that have neither asked nor been configured have no row and do
// not appear.
Json AdService::dump() {
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    Json providers = Json::object();
    Statement list = db.prepare("SELECT name, fill_rate, answer_delay, requests FROM ad_providers ORDER BY name");
    while (list.isValid() && list.step() == Statement::Step::Row)
        providers[list.columnText(0)] = {
            {"fillRate", list.columnDouble(1)}, {"answerDelay", list.columnDouble(2)}, {"requests", list.columnInt64(3)}};
    Json served = Json::array();
    // Maps an ad's id to its position in the served array, so the reports can be attached in one
    // pass instead of one query per ad.
    std::map<std::string, size_t> byId;
    // The rowid order lists the ads as they were inserted; the random ids would give no useful
    // order.
    Statement ads = db.prepare(
        "SELECT id, received, provider, kind, location, size, filled, campaign FROM ad_served ORDER BY rowid");
    while (ads.isValid() && ads.step() == Statement::Step::Row) {
        // The position is taken before the push, when the array's size equals the index the new
        // entry will get.
        byId[ads.columnText(0)] = served.size();
        served.push_back({{"id", ads.columnText(0)},
                          {"time", ads.columnDouble(1)},
                          {"provider", ads.columnText(2)},
                          {"kind", ads.columnText(3)},
                          {"location", ads.columnText(4)},
                          {"size", ads.columnText(5)},
                          {"fill", ads.columnInt(6) != 0},
                          {"campaign", ads.columnText(7)},
                          {"reports", Json::array()}});
    }
    Statement reports = db.prepare("SELECT ad, event, received FROM ad_reports ORDER BY id");
    while (reports.isValid() && reports.step() == Statement::Step::Row) {
        const auto at = byId.find(reports.columnText(0));
        // A report whose ad is not in the list has no place to go and is skipped.
        if (at == byId.end()) continue;
        served[at->second]["reports"].push_back({{"event", reports.columnText(1)}, {"time", reports.columnDouble(2)}});
    }
    return {{"providers", providers}, {"served", served}};
}

namespace {

// The service's operations, one row each: what each takes (an ad request the parameters of its
// query, a creative and a campaign's page none, a report the members of its JSON body; anything
// else is refused, 400 naming it, not ignored), its route, what answers it and whether its
// answer waits (an ad request, the provider's answer delay, holding no thread).
using AdHandler = AdService::Answer (*)(AdService& ads, const cloud::Request& request);
// The handlers capture nothing, so they convert to plain function pointers and the table can be
// constexpr; the service comes in as an argument instead. A new operation needs a row here and no
// change to registerRoutes.
constexpr Operation<AdHandler> kAdOperations[] = {
    {.name = "an ad request",
     .method = "GET",
     .path = "/ads/v1/ad",
     .parameters = {"provider", "kind", "location", "size", "app"},
     .handler = [](AdService& ads, const cloud::Request& request) {
         return ads.serve({request.param("provider"), request.param("kind"), request.param("location"),
                           request.param("size"), request.param("app")});
     },
     .waits = true},
    {.name = "a creative",
     .method = "GET",
     .path = R"(/ads/v1/creatives/([A-Za-z0-9._-]+))",
     .handler = [](AdService& ads, const cloud::Request& request) { return ads.creative(request.matches[1]); }},
    {.name = "a campaign's page",
     .method = "GET",
     .path = R"(/ads/v1/pages/([A-Za-z0-9_-]+))",
     .handler = [](AdService& ads, const cloud::Request& request) { return ads.page(request.matches[1]); }},
    {.name = kReport.name,
     .method = kReport.method,
     .path = kReport.path,
     .parameters = kReport.parameters,
     .body = kReport.body,
     .handler = [](AdService& ads, const cloud::Request& request) { return ads.report(request.body); }},
};

cloud::Response responseOf(const AdService::Answer& answer) {
    cloud::Response response;
    response.status = answer.status;
    // A 204 must not carry a body, so an empty one sets no content. Other statuses set their
    // content even when it is empty.
    if (!answer.body.empty() || answer.status != 204) response.setContent(answer.body, answer.contentType);
    return response;
}

}  // namespace

// Drawn from the same table that registerRoutes uses, so a row added there reaches both.
std::vector<Operation<>> AdService::operations() { return described(kAdOperations); }

// The handlers keep this service and, for waiting operations, the server by reference, so both
// must outlive the registered routes. The reference to the table row stays valid because the table
// is static.
void AdService::registerRoutes(HttpServer& server) {
    for (const auto& operation : kAdOperations) {
        const auto answered = [this, &operation](const cloud::Request& request) {
            // The row's rules are applied before its handler runs, so a refused request reaches
            // neither the service nor the store.
            const auto why = refusedRequest(request, operation);
            return why ? plain(400, *why) : operation.handler(*this, request);
        };
        const std::string method(operation.method), path(operation.path);
        // Operations that do not wait are answered within the call itself.
        if (!operation.waits) {
            server.route(method, path,
                         [answered](const cloud::Request& request, cloud::Response& response) {
                             response = responseOf(answered(request));
                         });
            continue;
        }
        server.routeLater(method, path,
                          [&server, answered](const cloud::Request& request, Responder responder) {
                              const Answer answer = answered(request);
                              if (answer.delaySeconds <= 0) return responder.answer(responseOf(answer));
                              // The response is built now and kept with the responder until the
                              // timer fires, so the store is not read again and later changes do
                              // not affect it.
                              server.after(answer.delaySeconds,
                                           [responder, response = responseOf(answer)] { responder.answer(response); });
                          });
    }
}

}  // namespace cloud
