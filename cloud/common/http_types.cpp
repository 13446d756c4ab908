/*
 * Gives requests and answers their lookups over headers and parameters, and fills parameters from
 * query text. Names may repeat in a request, so some lookups return one value and others join,
 * count or index them. Single-value lookups return an empty string for a missing name; the has-
 * methods tell that from an empty value.
 */
#include "http_types.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "cloud_http.h"

namespace cloud {

// Names that differ only in case are neither less than the other, so a container ordered by this
// treats them as one key.
bool NoCase::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool Request::hasHeader(std::string_view name) const { return headers.count(std::string(name)) > 0; }

std::string Request::header(std::string_view name) const {
    const auto it = headers.find(std::string(name));
    return it == headers.end() ? std::string() : it->second;
}

std::string Request::headerList(std::string_view name) const {
    std::string joined;
    for (auto [it, end] = headers.equal_range(std::string(name)); it != end; ++it)
        joined += (joined.empty() ? "" : ", ") + it->second;
    return joined;
}

std::string Request::mediaType() const {
    std::string type = header("Content-Type");
    // Without a semicolon find gives npos, which min turns into the size, so nothing is cut. "
    // Text/HTML ; charset=utf-8" ends as "text/html".
    type.erase(std::min(type.find(';'), type.size()));
    type.erase(0, type.find_first_not_of(" \t"));
    // For blank text npos + 1 wraps to 0, which erases from the start and is still valid.
    type.erase(type.find_last_not_of(" \t") + 1);
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

bool Request::carriesBody() const {
    if (!body.empty() || hasHeader("Transfer-Encoding")) return true;
    const auto length = headers.find("Content-Length");
    // A length of "0" or "00" means no body; any character besides zeros and blanks counts as one.
    return length != headers.end() && length->second.find_first_not_of("0 \t") != std::string::npos;
}

bool Request::hasParam(std::string_view name) const { return params.count(std::string(name)) > 0; }

std::string Request::param(std::string_view name, std::size_t index) const {
    auto [it, end] = params.equal_range(std::string(name));
    // An index past the last value stops at the end and gives an empty string.
    for (; it != end && index > 0; --index) ++it;
    return it == end ? std::string() : it->second;
}

std::size_t Request::paramCount(std::string_view name) const { return params.count(std::string(name)); }

void Response::setHeader(const std::string& name, const std::string& value) {
    // emplace alone would not replace an existing value, so the old one goes first.
    headers.erase(name);
    headers.emplace(name, value);
}

bool Response::hasHeader(std::string_view name) const { return headers.count(std::string(name)) > 0; }

std::string Response::header(std::string_view name) const {
    const auto it = headers.find(std::string(name));
    return it == headers.end() ? std::string() : it->second;
}

void Response::setContent(std::string content, std::string_view contentType) {
    body = std::move(content);
    setHeader("Content-Type", std::string(contentType));
}

void parseQuery(std::string_view text, Params& into) {
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            // Splitting comes before decoding, so b=x%26y keeps its ampersand as data; only the
            // first equals sign divides, and a bare name gets an empty value.
            into.emplace(percentDecoded(pair.substr(0, eq), true),
                         eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1), true));
        }
        // Without this stop npos + 1 would wrap to 0, remove nothing and loop forever on the last
        // pair.
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
}

}  // namespace cloud
