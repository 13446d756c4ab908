// The cloud's own check of Signature Version 4 on the requests to its database and queues. It
// rebuilds the canonical request from what arrived (method, path and query as sent, the headers
// the request says it signed, a digest of the body), derives the signing key from the secret of
// the access key named in the credential, and compares. Also refused, as the real services
// refuse them: a missing or malformed Authorization header, one that leaves the host, the
// signing time, X-Amz-Target or Content-Type (when sent) out of its signed headers, a signing
// time more than 15 minutes from the cloud's clock, a credential scoped to another day, region
// or service, an access key the token-vending server never issued, a session token that is not
// the key's own, and credentials past their expiry, and a request that gives a header the check
// reads (kSignatureHeaders) more than once. An accepted request names the device the credentials
// were issued to.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include "http_types.h"


namespace cloud {

inline constexpr std::string_view kCloudRegion = "us-east-1";
// The headers the check reads of every signed request, each once.
inline constexpr std::string_view kSignatureHeaders[] = {"Authorization", "X-Amz-Date", "X-Amz-Security-Token"};

// What the token-vending server issued under an access key.
struct IssuedCredentials {
    std::string secretKey;
    std::string sessionToken;
    double expires = 0;  // seconds since 1970
    std::string device;  // the uid of the device they were issued to
    double deviceRegistered = 0;  // when that device registered (seconds since 1970)
};
using CredentialLookup = std::function<std::optional<IssuedCredentials>(const std::string& accessKey)>;

enum class SignatureProblem {
    none,
    missing,       // no Authorization header
    incomplete,    // it lacks a part, leaves the host, date, target or content type unsigned, or gives a
                   // header of kSignatureHeaders twice
    unknownKey,    // access key or session token not issued here
    expiredToken,  // the credentials ran out
    timeSkew,      // signed more than 15 minutes away from now
    mismatch,      // the signature is not the request's
};

struct SignatureVerdict {
    SignatureProblem problem = SignatureProblem::none;
    std::string message;  // the service's words for it
    std::string device;   // accepted: the device whose credentials signed it
    double deviceRegistered = 0;  // and when it registered (seconds since 1970)
    bool accepted() const { return problem == SignatureProblem::none; }
};

// Compares two secrets in a time that does not depend on where they differ.
bool sameText(std::string_view a, std::string_view b);

// `now` in seconds since 1970; `service` as it must stand in the credential ("dynamodb", "sqs",
// "push").
SignatureVerdict checkSignature(const Request& request, std::string_view service,
                                const CredentialLookup& lookup, double now);

}  // namespace cloud
