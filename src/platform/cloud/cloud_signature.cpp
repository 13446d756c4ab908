// Canonical request, string to sign and the derived signing key of Signature Version 4.
#include "platform/cloud/cloud_signature.h"

#include <algorithm>
#include <cctype>

#include "platform/core/hex_digit.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/utc_text.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"

namespace platform {

namespace {

constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";

// Undoes percent escapes; a '%' not followed by two hex digits stays as it is.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. For "%2F", i + 2 is 2 and the size is 3, so it
        // becomes '/'; a trailing "%2" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Steps over the two digits, and the loop's own increment over the '%'. Decoded
                // characters are not looked at again, so "%2541" becomes "%41" and not "A".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string host;  // as the Host header carries it
    std::string path;
    std::string query;
};

UrlParts splitUrl(std::string_view url) {
    UrlParts parts;
    const size_t schemeEnd = url.find("://");
    std::string_view rest = url;
    if (schemeEnd != std::string_view::npos) {
        parts.scheme = std::string(url.substr(0, schemeEnd));
        std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(), ::tolower);
        rest = url.substr(schemeEnd + 3);
    }
    // A query or fragment may follow the host with no slash between; the path then comes out empty
    // and is made "/" at the end.
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string host(authority);
    std::transform(host.begin(), host.end(), host.begin(), ::tolower);
    // Only the scheme's own default port is dropped. Another port, such as :8000, stays in the
    // Host value and is signed with it.
    if ((parts.scheme == "http" && host.ends_with(":80")) || (parts.scheme == "https" && host.ends_with(":443")))
        host.erase(host.rfind(':'));
    parts.host = std::move(host);
    // The fragment goes before the search for '?', so a question mark inside it does not start a
    // query.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const size_t question = rest.find('?');
    parts.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    if (parts.path.empty()) parts.path = "/";
    return parts;
}

// Each name and value is decoded before cloudQueryString encodes it, so text that arrives already
// escaped is not escaped twice. "b=%41&a" becomes "a=&b=A": sorted, and with '=' added to the bare
// name. A '+' is kept as a plus, not read as a space.
std::string canonicalQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Doubled, leading or trailing '&' leave empty pieces, which add no parameter.
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            pairs.emplace_back(percentDecoded(pair.substr(0, eq)),
                               eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return cloudQueryString(std::move(pairs));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Trimmed, with every run of blanks inside made one space.
std::string canonicalHeaderValue(std::string_view value) {
    // Most values (dates, tokens, hosts) are already canonical: no blank but single spaces
    // between words.
    bool canonical = value.empty() || (!isBlank(value.front()) && !isBlank(value.back()));
    // Reading value[i + 1] stays in range: the last character is known not to be blank, so a space
    // found here has one after it.
    for (size_t i = 0; canonical && i < value.size(); ++i)
        canonical = !isBlank(value[i]) || (value[i] == ' ' && !isBlank(value[i + 1]));
    if (canonical) return std::string(value);
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (isBlank(c)) {
            // A run of blanks is only remembered here and written as one space when the next word
            // begins. Leading blanks are dropped because out is still empty, trailing ones because
            // no word follows: "  a \t b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// Compares exact text, so the caller must lower the name's case first.
bool leftUnsigned(std::string_view lowerName) {
    return lowerName == "expect" || lowerName == "user-agent" || lowerName == "x-amzn-trace-id";
}

// The key derived from the secret for one day, region and service. A client signs many requests
// with the same four, so each thread keeps the last key it derived.
const Bytes& signingKey(const std::string& secretKey, std::string_view day, std::string_view region,
                        std::string_view service) {
    // The returned reference points into this thread's slot and holds until the thread next asks
    // for a key with other inputs. Being per thread, the slot needs no lock.
    thread_local struct Derived {
        std::string secretKey, day, region, service;
        Bytes key;
        bool valid = false;
    } last;
    if (last.valid && last.secretKey == secretKey && last.day == day && last.region == region && last.service == service)
        return last.key;
    // Each result is the key of the next HMAC, so the order day, region, service and closing word
    // is fixed. Changing it gives another key and a signature the service refuses.
    Bytes key = hmacSha256("AWS4" + secretKey, day);
    key = hmacSha256(key, region);
    key = hmacSha256(key, service);
    last.key = hmacSha256(key, "aws4_request");
    // The views are copied into owned strings, so later comparisons do not depend on the caller's
    // buffers.
    last.secretKey = secretKey;
    last.day = day;
    last.region = region;
    last.service = service;
    last.valid = true;
    return last.key;
}

}  // namespace

std::string cloudUriEncode(std::string_view text, bool keepSlash) { return percentEncode(text, keepSlash); }

std::string cloudQueryString(std::vector<std::pair<std::string, std::string>> parameters) {
    for (auto& [name, value] : parameters) {
        name = cloudUriEncode(name);
        value = cloudUriEncode(value);
    }
    // Sorting comes after encoding because the canonical order is that of the encoded bytes. A raw
    // "|" sorts after "z", but its encoded form "%7C" sorts before it. Equal names are ordered by
    // value.
    std::sort(parameters.begin(), parameters.end());
    std::string out;
    for (const auto& [name, value] : parameters) {
        if (!out.empty()) out.push_back('&');
        out += name;
        out.push_back('=');
        out += value;
    }
    return out;
}

std::string cloudAmzDate(double unixSeconds) { return utcText(unixSeconds, UtcFormat::isoBasic); }

// The date, host and token headers are settled first, then the headers are gathered, the canonical
// text is built and hashed, and the signature is added last. Signing the same request again
// replaces the earlier values.
void signCloudRequest(HttpRequest& request, const CloudCredentials& credentials, std::string_view region,
                      std::string_view service, double unixSeconds) {
    const UrlParts url = splitUrl(request.url);
    const std::string amzDate = cloudAmzDate(unixSeconds);
    // The first eight characters are yyyyMMdd. Taking the day from the header's own text keeps the
    // header, the scope and the signing key on one day, even around midnight.
    const std::string day = amzDate.substr(0, 8);

    // An Authorization left from an earlier signing would otherwise be gathered below and signed
    // as an ordinary header.
    request.headers.remove("Authorization");
    request.headers.set("Host", url.host);
    request.headers.set("X-Amz-Date", amzDate);
    // A token from earlier temporary credentials must not stay on a request signed with long-term
    // keys.
    if (credentials.sessionToken.empty())
        request.headers.remove("X-Amz-Security-Token");
    else
        request.headers.set("X-Amz-Security-Token", credentials.sessionToken);

    // Headers by lower-case name, repeated names joined with commas in the order given.
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& [name, value] : request.headers.fields()) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (leftUnsigned(lower)) continue;
        auto same = std::find_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == lower; });
        if (same == headers.end())
            headers.emplace_back(std::move(lower), canonicalHeaderValue(value));
        else
            same->second += "," + canonicalHeaderValue(value);
    }
    // Names are unique after the joining above, so this orders by name alone. The header lines and
    // the signedHeaders list are both built from this order and so agree.
    std::sort(headers.begin(), headers.end());

    std::string canonical;
    canonical.reserve(512 + request.body.size() / 64);
    canonical += request.method;
    canonical += '\n';
    // The path is encoded as it stands in the URL, so an escape already there is escaped again:
    // "/a%20b" is signed as "/a%2520b". Slashes stay.
    canonical += cloudUriEncode(url.path, /*keepSlash=*/true);
    canonical += '\n';
    canonical += canonicalQuery(url.query);
    canonical += '\n';
    std::string signedHeaders;
    for (const auto& [name, value] : headers) {
        canonical += name;
        canonical += ':';
        canonical += value;
        canonical += '\n';
        if (!signedHeaders.empty()) signedHeaders += ';';
        signedHeaders += name;
    }
    // Each header line already ended in a newline, so this one makes the empty line that closes
    // the header block.
    canonical += '\n';
    canonical += signedHeaders;
    canonical += '\n';
    // The body enters only through its digest; an empty body still contributes the digest of no
    // bytes.
    canonical += hexEncode(sha256(request.body));

    // The scope names the same day, region and service that the key is derived from; the service
    // derives its own key from them to check the signature.
    const std::string scope = day + "/" + std::string(region) + "/" + std::string(service) + "/aws4_request";
    const std::string toSign =
        std::string(kAlgorithm) + "\n" + amzDate + "\n" + scope + "\n" + hexEncode(sha256(canonical));

    const std::string signature = hexEncode(hmacSha256(signingKey(credentials.secretKey, day, region, service), toSign));

    request.headers.set("Authorization", std::string(kAlgorithm) + " Credential=" + credentials.accessKey + "/" + scope +
                                             ", SignedHeaders=" + signedHeaders + ", Signature=" + signature);
}

}  // namespace platform
