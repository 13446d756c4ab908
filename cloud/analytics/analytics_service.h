// The analytics sink: where the game's analytics go on this machine.
//
//   POST /api/v2/applications/KEY/uploads   the maker's client's batches: a gzip body of JSON
//        lines, each batch a header line ("dt":"h") followed by its records. Every record is
//        kept; a batch already taken (same header "u") is not kept twice. 200 on success, 400
//        for a body that is not gzip or not JSON lines, 413 for a body over 1 MB or one that
//        inflates to more than 8 MB, 500 when the store fails. (A body sent with
//        Content-Encoding gzip is inflated as it is read, under the same bound; a broken gzip
//        body is refused there with 400.)
//   POST /fb_install/KEY                     an install attribution (form body, at most 64 KB),
//        kept; 200.
//   POST /analytics-service/v1/events        the analytics service's batches (at most 1 MB):
//        {"apiKey", "events": [{"session", "name", "parameters", "time"}]}, "session" and "name"
//        texts, "parameters" an object, "time" a number; 200, or 400 naming what is wrong.
// Each is one row of the table in analytics_service.cpp (its route and the bounds of its body,
// what it takes, what answers it), and takes only what its row lists: an upload no parameter,
// its headers x-install-id, x-upload-time, x-client-version and ll-first-session once each and
// each line's members once, an attribution the form fields fb_attrib_first,
// fb_attrib_first_date, dpid_type, dpid and install_id (in a form body), a batch of events no
// query and only the members named above, each once; anything else is refused, 400 naming it.
// Refusals are plain text: the reason and a line end.
//
// What it keeps is bounded (analytics_ledger.h): per application (the upload's and
// attribution's KEY, the events' "apiKey") and in all, the oldest dropped first and counted; a
// body that would keep more than a bound by itself is refused (413).
//
// Tests script the next answers of the upload route (`vantoro-cloud analytics-answer STATUS...`):
// each queued status answers one upload, whose batches are then not kept.
// `vantoro-cloud analytics [--since T] [--service]` prints what was kept as JSON lines;
// `vantoro-cloud analytics --kept` how much each application keeps and what was dropped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "analytics_ledger.h"
#include "store/cloud_store.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"

namespace cloud {

class AnalyticsService {
public:
    explicit AnalyticsService(CloudStore& store, AnalyticsBounds bounds = {}) : store_(store), ledger_(bounds) {}

    bool prepare(std::string* error);
    void registerRoutes(HttpServer& server);
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();

    struct Upload {
        std::string appKey;
        std::string installId;      // x-install-id
        std::string uploadTime;     // x-upload-time
        std::string clientVersion;  // x-client-version
        bool firstSession = false;  // ll-first-session
        bool gzipEncoded = false;   // sent with Content-Encoding: gzip
        std::string body;           // as received: gzip, or already inflated by the transport
    };
    struct Answer {
        int status = 200;
        std::string body;
    };
    // Takes one upload as the route does (scripted answers first).
    Answer acceptUpload(const Upload& upload);
    Answer acceptServiceEvents(std::string_view body);
    Answer acceptAttribution(const std::string& appKey, std::string_view body);

    // Queues statuses that answer the next uploads, one each.
    bool scriptAnswers(const std::vector<int>& statuses, std::string* error);
    // Prints the kept records (or the service's events) received at or after `since` (seconds
    // since 1970), one JSON object a line, in the order they came.
    bool print(std::int64_t since, bool serviceEvents, std::string* error);
    // Prints how much is kept and what was dropped (AnalyticsLedger::summary).
    void printKept();

private:
    std::optional<int> takeScriptedAnswer();

    CloudStore& store_;
    AnalyticsLedger ledger_;
};

}  // namespace cloud
