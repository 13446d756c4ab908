/*
 * Tests a request against the credentials issued here and returns a verdict, stopping at the first
 * rule it breaks. The Authorization header is first split into its parts, and the tests that need
 * only the request and the clock run before the credentials are looked up. After that the text the
 * client signed is rebuilt step by step, signed again with the issued secret, and the two
 * signatures are compared. Nothing is kept between calls: the clock, the service name and the
 * lookup all come from the caller.
 */
#include "signature_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "cloud_http.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/utc_text.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"

namespace cloud {

namespace {

// Applies both ways and includes its ends: with `now` at 10000, signing times from 9100 to 10900
// pass.
constexpr double kAllowedSkewSeconds = 15 * 60;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 may hold.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Holds copies, not views, because the header text it is parsed from is a temporary in
// checkSignature.
struct Authorization {
    std::string accessKey, day, region, service, terminator;
    std::vector<std::string> signedHeaders;
    std::string signature;
};

// Takes "AWS4-HMAC-SHA256 Credential=K/D/R/S/T, SignedHeaders=host;x-amz-date, Signature=F" apart:
// K, D, R, S and T become the five scope fields, and the signed names keep their order. Gives
// nullopt when the algorithm differs or a part is absent or malformed. Parts may come in whatever
// order, and ones with other names are ignored.
std::optional<Authorization> parseAuthorization(std::string_view header) {
    constexpr std::string_view algorithm = "AWS4-HMAC-SHA256 ";
    if (!header.starts_with(algorithm)) return std::nullopt;
    header.remove_prefix(algorithm.size());
    std::map<std::string, std::string, std::less<>> parts;
    // A piece without '=' refuses the whole header, an empty one between two commas too. A name
    // given twice keeps its last value.
    while (!header.empty()) {
        const size_t comma = header.find(',');
        const std::string_view part = trim(header.substr(0, comma));
        // Splits at the first '=', so a value may itself contain more of them.
        const size_t eq = part.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        parts[std::string(part.substr(0, eq))] = std::string(part.substr(eq + 1));
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    if (!parts.contains("Credential") || !parts.contains("SignedHeaders") || !parts.contains("Signature"))
        return std::nullopt;
    Authorization a;
    std::vector<std::string> scope;
    std::string_view credential = parts["Credential"];
    // Runs at least once, so the number of pieces is the number of slashes plus one. Exactly four
    // slashes are required; an access key with a slash in it would give six pieces and be refused.
    while (true) {
        const size_t slash = credential.find('/');
        scope.emplace_back(credential.substr(0, slash));
        if (slash == std::string_view::npos) break;
        credential.remove_prefix(slash + 1);
    }
    if (scope.size() != 5) return std::nullopt;
    a.accessKey = scope[0];
    a.day = scope[1];
    a.region = scope[2];
    a.service = scope[3];
    a.terminator = scope[4];
    std::string_view names = parts["SignedHeaders"];
    while (!names.empty()) {
        const size_t semi = names.find(';');
        a.signedHeaders.emplace_back(names.substr(0, semi));
        if (semi == std::string_view::npos) break;
        names.remove_prefix(semi + 1);
    }
    a.signature = parts["Signature"];
    // The day, region, service and terminator are not tested for emptiness here, since
    // checkSignature compares each with the value it must have.
    if (a.accessKey.empty() || a.signedHeaders.empty() || a.signature.empty()) return std::nullopt;
    return a;
}

std::string amzDate(double seconds) { return platform::utcText(seconds, platform::UtcFormat::isoBasic); }

// Decodes and encodes each name and value again, so that different spellings of one query give the
// same text. A name without '=' gets an empty value: "b=2&a" becomes "a=&b=2".
std::string canonicalQuery(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // `start` can equal the query's size after a trailing '&'; that yields one empty pair, which
    // is skipped.
    for (size_t start = 0; start <= query.size() && !query.empty();) {
        size_t amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view pair = query.substr(start, amp - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            std::string name = percentDecoded(pair.substr(0, eq), false);
            std::string value = eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1), false);
            pairs.emplace_back(platform::percentEncode(name), platform::percentEncode(value));
        }
        start = amp + 1;
    }
    // Sorted after encoding, because the signing scheme orders the encoded forms. Pairs compare by
    // name and then by value, which fixes the order of a repeated parameter.
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto& [name, value] : pairs) out += (out.empty() ? "" : "&") + name + "=" + value;
    return out;
}

// Trims the ends and makes each inner run of white space one blank: "  a   b " becomes "a b". A
// blank is written only once a further character follows it.
std::string canonicalValue(std::string_view value) {
    std::string out;
    bool space = false;
    for (char c : trim(value)) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// Leaves the device empty and its registration time 0, so a refused verdict names nobody.
SignatureVerdict refusal(SignatureProblem problem, std::string message) {
    SignatureVerdict verdict;
    verdict.problem = problem;
    verdict.message = std::move(message);
    return verdict;
}

}  // namespace

// Gathers the differing bits of all bytes before it answers. Only a difference in length returns
// early, and the expected signature is 64 hex digits whatever the secret.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

SignatureVerdict checkSignature(const Request& request, std::string_view service, const CredentialLookup& lookup,
                                double now) {
    // header() returns just the first value, so a second one would go unnoticed. The count
    // disregards case, so two spellings of one name are caught as well.
    for (std::string_view header : kSignatureHeaders)
        if (request.headers.count(std::string(header)) > 1)
            return refusal(SignatureProblem::incomplete, "A signed request takes the header " + std::string(header) +
                                                             " once; it was given more than once.");
    if (!request.hasHeader("Authorization"))
        return refusal(SignatureProblem::missing, "Request is missing Authentication Token");
    const auto auth = parseAuthorization(request.header("Authorization"));
    if (!auth)
        return refusal(SignatureProblem::incomplete,
                       "Authorization header requires 'Credential', 'Signature' and 'SignedHeaders' parameters.");
    // The host, the signing time and, when the request carries them, the operation, the body's
    // type and the device token must be signed: an unsigned X-Amz-Target could be changed to
    // another operation, an unsigned token to another device's.
    const auto signs = [&](const char* name) {
        // Compares exactly: the list must name the headers in lower case, and "Host" does not
        // count as "host".
        return std::find(auth->signedHeaders.begin(), auth->signedHeaders.end(), name) != auth->signedHeaders.end();
    };
    // A name in the signed list does not prove that the header was sent, as an absent one would be
    // signed as an empty value. Hence the separate test that the date is there.
    if (!signs("host") || !signs("x-amz-date") || !request.hasHeader("X-Amz-Date"))
        return refusal(SignatureProblem::incomplete, "The request must sign the headers host and x-amz-date.");
    for (const auto& [header, name] :
         {std::pair{"X-Amz-Target", "x-amz-target"}, std::pair{"Content-Type", "content-type"},
          std::pair{"X-Device-Token", "x-device-token"}})
        if (request.hasHeader(header) && !signs(name))
            return refusal(SignatureProblem::incomplete,
                           std::string("'") + header + "' must be a 'SignedHeader' in the AWS Authorization.");

    const std::string date = request.header("X-Amz-Date");
    const auto signedAt = platform::parseUtcText(date, platform::UtcFormat::isoBasic);
    if (!signedAt)
        return refusal(SignatureProblem::incomplete, "The date " + date + " is not in the form yyyyMMddTHHmmssZ.");
    if (*signedAt < now - kAllowedSkewSeconds)
        return refusal(SignatureProblem::timeSkew, "Signature expired: " + date + " is now earlier than " +
                                                       amzDate(now - kAllowedSkewSeconds) + " (" + amzDate(now) +
                                                       " - 15 min.)");
    if (*signedAt > now + kAllowedSkewSeconds)
        return refusal(SignatureProblem::timeSkew, "Signature not yet current: " + date + " is still later than " +
                                                       amzDate(now + kAllowedSkewSeconds) + " (" + amzDate(now) +
                                                       " + 15 min.)");
    // The date has parsed by now, so its first eight characters are the day. The signing key is
    // derived from the credential's day, which must therefore be the day of the signing time.
    if (auth->day != date.substr(0, 8) || auth->terminator != "aws4_request")
        return refusal(SignatureProblem::mismatch,
                       "Credential should be scoped to a valid date and end in aws4_request.");
    if (auth->region != kCloudRegion)
        return refusal(SignatureProblem::mismatch,
                       "Credential should be scoped to a valid region, not '" + auth->region + "'.");
    if (auth->service != service)
        return refusal(SignatureProblem::mismatch,
                       "Credential should be scoped to correct service: '" + std::string(service) + "'.");

    // A key that was not found and a token that differs get the same answer, so the client does
    // not learn which it was.
    const auto issued = lookup(auth->accessKey);
    if (!issued || request.header("X-Amz-Security-Token") != issued->sessionToken)
        return refusal(SignatureProblem::unknownKey, "The security token included in the request is invalid.");
    // Credentials are refused from the very second they expire.
    if (now >= issued->expires)
        return refusal(SignatureProblem::expiredToken, "The security token included in the request is expired");

    // The canonical request, rebuilt from the bytes that arrived.
    const std::string& target = request.target;
    // Works on the target as sent, not on the decoded request.path. An escape in the path is thus
    // encoded once more, "%20" becoming "%2520", as Signature Version 4 does for services other
    // than S3.
    const size_t question = target.find('?');
    std::string path = target.substr(0, question);
    if (path.empty()) path = "/";
    std::string canonical =
        request.method + "\n" + platform::percentEncode(path, true) + "\n" +
        canonicalQuery(question == std::string::npos ? "" : std::string_view(target).substr(question + 1)) + "\n";
    // Keeps the order the client listed. Sorting here would change the text for a client that
    // signed in another order.
    std::vector<std::string> names = auth->signedHeaders;
    for (const std::string& name : names) {
        std::string joined;
        // Finds the header whatever its case. Values sent in several lines are joined in order of
        // arrival, "a" and "b" giving "a,b".
        const auto [from, to] = request.headers.equal_range(name);
        for (auto it = from; it != to; ++it) joined += (joined.empty() ? "" : ",") + canonicalValue(it->second);
        canonical += lower(name) + ":" + joined + "\n";
    }
    std::string signedList;
    for (const std::string& name : names) signedList += (signedList.empty() ? "" : ";") + name;
    // The digest is computed from the body itself, not taken from a header, so a changed body
    // changes the signature.
    canonical += "\n" + signedList + "\n" + platform::hexEncode(platform::sha256(request.body));

    const std::string scope = auth->day + "/" + auth->region + "/" + auth->service + "/aws4_request";
    const std::string stringToSign =
        "AWS4-HMAC-SHA256\n" + date + "\n" + scope + "\n" + platform::hexEncode(platform::sha256(canonical));
    // Each result is the key of the next step, in the order day, region, service, terminator.
    // Another order gives another key, and a key fits one day, region and service only.
    std::string key = platform::hmacSha256("AWS4" + issued->secretKey, auth->day);
    for (std::string_view step :
         {std::string_view(auth->region), std::string_view(auth->service), std::string_view("aws4_request")})
        key = platform::hmacSha256(key, step);
    const std::string expected = platform::hexEncode(platform::hmacSha256(key, stringToSign));
    if (!sameText(expected, auth->signature))
        return refusal(SignatureProblem::mismatch,
                       "The request signature we calculated does not match the signature you provided. Check your "
                       "AWS Secret Access Key and signing method. Consult the service documentation for details.");
    // `problem` stays none, which is what accepted() tests. The device comes from the issued
    // record, not from what the request says of itself.
    SignatureVerdict accepted;
    accepted.device = issued->device;
    accepted.deviceRegistered = issued->deviceRegistered;
    return accepted;
}

}  // namespace cloud
