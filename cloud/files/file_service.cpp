/*
 * Keeps whole documents as rows of one SQLite table and serves them over HTTP by path. The
 * writers, put and putIfAbsent, take the store's lock and work out tag and content type as they
 * store the bytes; the GET handler sends those stored values and does not compute them again.
 * prepare has to succeed before seeding, putting or serving, since all of them use the table it
 * creates. put and the GET handler apply the same path check, so a path refused by one is refused
 * by the other.
 */
#include "file_service.h"

#include <cstdio>

#include "http/operation_parameters.h"
#include "platform/core/bundle.h"
#include "platform/core/utc_text.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/data/statement.h"
#include "platform/storage/atomic_file.h"

#ifndef VANTORO_CLOUD_DEFAULTS_DIR
// A relative path, so without a build setting the shipped files are looked for from the process's
// working directory.
#define VANTORO_CLOUD_DEFAULTS_DIR "cloud/defaults"
#endif

namespace cloud {

namespace {

constexpr std::string_view kPrefix = "/vantoro/";
constexpr std::string_view kMarketing = "mkt/";

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Dropping the mark on both sides gives the weak comparison: W/"abc" and "abc" count as the same
// tag.
std::string_view withoutWeakMark(std::string_view tag) { return tag.starts_with("W/") ? tag.substr(2) : tag; }


}  // namespace

namespace {

bool isName(std::string_view name) {
    // Refusing a leading dot also rules out "." and "..". The 200 bytes bound one name, not the
    // whole path.
    if (name.empty() || name.front() == '.' || name.size() > 200) return false;
    for (char c : name) {
        // The slash is not accepted here, so a name is one path segment; isDocumentPath relies on
        // that to fix the depth.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool FileService::isDocumentPath(std::string_view path) {
    if (!path.starts_with(kPrefix)) return false;
    std::string_view name = path.substr(kPrefix.size());
    // The marketing images: mkt/CAMPAIGN/KIND/NAME.
    if (name.starts_with(kMarketing)) {
        name.remove_prefix(kMarketing.size());
        // For "/vantoro/mkt/spring/banner/a.png" the two rounds take off "spring" and "banner" and
        // leave "a.png" for the last check. "/vantoro/mkt/a.png" fails in the first round, having
        // no further slash.
        for (int folder = 0; folder < 2; ++folder) {
            const size_t slash = name.find('/');
            if (slash == std::string_view::npos || !isName(name.substr(0, slash))) return false;
            name.remove_prefix(slash + 1);
        }
    }
    return isName(name);
}

std::string FileService::entityTag(std::string_view bytes) {
    // SHA-256 gives 64 hex digits, of which the first 32 are kept. The quotes are part of the
    // stored tag, so it goes into the ETag header and is compared with If-None-Match entries as it
    // stands.
    return "\"" + platform::hexEncode(platform::sha256(bytes)).substr(0, 32) + "\"";
}

bool FileService::ifNoneMatchNames(std::string_view header, std::string_view tag) {
    while (!header.empty()) {
        const size_t comma = header.find(',');
        const std::string_view entry = trimmed(header.substr(0, comma));
        // Empty entries, as between two commas, are passed over. The star counts only as a bare
        // entry, without quotes.
        if (entry == "*" || (!entry.empty() && withoutWeakMark(entry) == withoutWeakMark(tag))) return true;
        // The last entry has no comma after it. Without this break npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

// Goes by the ending alone and minds case: "a.PNG" is sent as application/octet-stream. The result
// is stored with the row, so a change here reaches a document only when it is put again.
std::string FileService::contentTypeFor(std::string_view path) {
    if (path.ends_with(".json")) return "application/json";
    if (path.ends_with(".png")) return "image/png";
    if (path.ends_with(".html")) return "text/html; charset=utf-8";
    return "application/octet-stream";
}

bool FileService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    // The primary key on path is what makes OR REPLACE and OR IGNORE below act on the document
    // already stored at that path.
    if (!store_.database().exec("CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY, body BLOB NOT NULL, "
                                "etag TEXT NOT NULL, content_type TEXT NOT NULL, updated REAL NOT NULL)")) {
        *error = "cannot prepare the file table: " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

bool FileService::put(const std::string& path, std::string_view bytes, std::string* error) {
    if (!isDocumentPath(path)) {
        *error = "not a document path: " + path + " (expected /vantoro/NAME)";
        return false;
    }
    std::lock_guard lock(store_.lock());
    // strftime gives whole seconds since 1970 as text; the column's REAL affinity turns it into
    // the number the GET handler reads for Last-Modified.
    platform::Statement put = store_.database().prepare(
        "INSERT OR REPLACE INTO files (path, body, etag, content_type, updated) "
        "VALUES (?1, ?2, ?3, ?4, strftime('%s','now'))");
    if (!put.isValid() || !put.bindText(1, path) || !put.bindBlob(2, bytes) || !put.bindText(3, entityTag(bytes)) ||
        !put.bindText(4, contentTypeFor(path)) || put.step() != platform::Statement::Step::Done) {
        *error = "cannot store " + path + ": " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

bool FileService::putIfAbsent(const std::string& path, const std::filesystem::path& file) {
    // Read before the lock is taken, so a slow disk does not hold up the store's other users.
    std::optional<std::string> bytes = platform::readWholeFile(file);
    if (!bytes) {
        std::fprintf(stderr, "vantoro-cloud: the shipped document %s is missing; %s is not served\n", file.c_str(),
                     path.c_str());
        return false;
    }
    std::lock_guard lock(store_.lock());
    // OR IGNORE leaves a stored document alone, so one replaced by put survives a restart. The
    // step ends in Done then too: true means the document is there, not that it was added now.
    platform::Statement add = store_.database().prepare(
        "INSERT OR IGNORE INTO files (path, body, etag, content_type, updated) "
        "VALUES (?1, ?2, ?3, ?4, strftime('%s','now'))");
    return add.isValid() && add.bindText(1, path) && add.bindBlob(2, *bytes) && add.bindText(3, entityTag(*bytes)) &&
           add.bindText(4, contentTypeFor(path)) && add.step() == platform::Statement::Step::Done;
}

// Each document is seeded on its own and failures are not passed on, so one missing file does not
// keep the others from being stored.
void FileService::seedDefaults() {
    const std::filesystem::path shipped = std::filesystem::path(VANTORO_CLOUD_DEFAULTS_DIR) / "vantoro";
    putIfAbsent("/vantoro/config.json", shipped / "config.json");
    putIfAbsent("/vantoro/ab.json", shipped / "ab.json");
    if (auto icon = platform::Bundle::main().pathForResource("icone114", "png")) {
        putIfAbsent("/vantoro/icone114.png", *icon);
    } else {
        std::fprintf(stderr, "vantoro-cloud: the game's icon was not generated; /vantoro/icone114.png is not served\n");
    }
}

namespace {

// Its one operation, a document's GET, takes no parameter: one asked for is refused (400, naming
// it), not ignored. It reads If-None-Match, a list, whole: given in several lines, its tags are
// every line's.
// Its answers only read: the documents are made durable by whoever puts them.
constexpr Operation<> kDocument = {
    .name = "a document", .method = "GET", .path = R"(/vantoro/.+)", .limits = {.readsOnly = true}};

}  // namespace

std::vector<Operation<>> FileService::operations() { return {kDocument}; }

void FileService::registerRoutes(HttpServer& server) {
    // The route keeps this pointer, so the service must outlive the server's use of its routes.
    server.route(std::string(kDocument.method), std::string(kDocument.path), [this](const Request& request, Response& response) {
        if (const auto why = refusedRequest(request, kDocument)) {
            response.status = 400;
            response.setContent(*why + "\n", "text/plain");
            return;
        }
        // The route's pattern is wider than the path rule: "/vantoro/.x" matches the route but
        // ends here, before the store is touched.
        if (!isDocumentPath(request.path)) {
            response.status = 404;
            return;
        }
        // Read on a connection of its own: no write of the store keeps the documents waiting. One
        // statement, so the tag and the bytes are of the same version of the document.
        CloudStore::Reader reader = store_.reader();
        platform::Statement find = reader->prepare("SELECT etag, content_type, body, updated FROM files WHERE path = ?1");
        // Starts as Error so that a failed prepare or bind is answered 500, and not taken for a
        // missing document.
        platform::Statement::Step step = platform::Statement::Step::Error;
        if (find.isValid() && find.bindText(1, request.path)) step = find.step();
        if (step == platform::Statement::Step::Error) {
            std::fprintf(stderr, "vantoro-cloud: reading %s failed: %s\n", request.path.c_str(),
                         reader->lastErrorMessage().c_str());
            response.status = 500;
            return;
        }
        if (step == platform::Statement::Step::Done) {
            response.status = 404;
            response.setContent("no such document\n", "text/plain");
            return;
        }
        const std::string tag = find.columnText(0);
        // Set before the choice between 304 and 200, so both answers carry the tag and the caching
        // rules.
        response.setHeader("ETag", tag);
        // With no-cache a client may keep its copy but must ask again before using it; an
        // unchanged document then costs only a 304.
        response.setHeader("Cache-Control", "no-cache");
        response.setHeader("Last-Modified", platform::utcText(find.columnDouble(3), platform::UtcFormat::http));
        if (request.hasHeader("If-None-Match") && ifNoneMatchNames(request.headerList("If-None-Match"), tag)) {
            response.status = 304;
        } else {
            response.setContent(find.columnBlob(2), find.columnText(1).c_str());
        }
    },
                 kDocument.limits);
}

}  // namespace cloud
