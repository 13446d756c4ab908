// The file server: documents under "/vantoro/" (the configuration "config.json", the A/B
// document "ab.json", the icon "icone114.png", the promo network's campaign document and its
// marketing images "mkt/CAMPAIGN/KIND/NAME"), kept in the cloud's store with an entity tag
// each (a digest of the bytes, so the same bytes keep the same tag) and the time it was put
// (sent as Last-Modified).
//
//   GET /vantoro/NAME    200 with the document, its ETag and type; 304 with the ETag when
//                        If-None-Match (in one line or several) names it (or "*"); 404 when
//                        there is no such document; 400 for a query or a body (the GET takes
//                        neither); 500 when the store cannot be read.
//
// A document is replaced whole by `vantoro-cloud put-file PATH FILE`, also while the server
// runs. The shipped documents are put in place at start where none is stored yet.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/cloud_store.h"
#include "platform/data/statement.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"


namespace cloud {

class FileService {
public:
    explicit FileService(CloudStore& store) : store_(store) {}

    // Creates the service's table. False, with the reason, on failure.
    bool prepare(std::string* error);
    // Stores each shipped document that is not stored yet.
    void seedDefaults();
    // Replaces (or adds) the document at `path` with `bytes`. False, with the reason, when the
    // path is not a document path or the store refuses.
    bool put(const std::string& path, std::string_view bytes, std::string* error);
    void registerRoutes(HttpServer& server);

    // "/vantoro/NAME" or "/vantoro/mkt/A/B/NAME", each name of letters, digits, '.', '_' and
    // '-', not starting with '.'.
    static bool isDocumentPath(std::string_view path);
    // The quoted entity tag of a document's bytes.
    static std::string entityTag(std::string_view bytes);
    // Whether an If-None-Match header names `tag` (weakly, as GET compares) or is "*".
    static bool ifNoneMatchNames(std::string_view header, std::string_view tag);
    static std::string contentTypeFor(std::string_view path);
    // The rows of its table of operations: its one operation, a document's GET, which takes
    // nothing.
    static std::vector<Operation<>> operations();

private:
    bool putIfAbsent(const std::string& path, const std::filesystem::path& file);

    CloudStore& store_;
};

}  // namespace cloud
