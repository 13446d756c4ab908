// The social service's credentials: one-time sign-in codes bound to the game's proof key
// (PKCE, S256), the access tokens the codes are exchanged for, and one-time dialog tickets
// bought with a token. Each is 32 random bytes in Base64url; only its SHA-256 is kept (tables
// social_codes, social_tokens, social_tickets of the cloud's store), and none is ever printed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "store/cloud_store.h"

namespace cloud {

class SocialCredentials {
public:
    static constexpr double kDefaultTokenLifetime = 60 * 86400;
    static constexpr double kCodeLifetime = 600;
    static constexpr double kTicketLifetime = 600;

    SocialCredentials(CloudStore& store, double tokenLifetime) : store_(store), tokenLifetime_(tokenLifetime) {}

    bool prepare(std::string* error);

    // Who a credential stands for.
    struct Holder {
        std::int64_t user = 0;
        std::string appId;
    };

    // A sign-in code for `user`, to be redeemed by the game that sent `challenge`. Empty on failure.
    std::string issueCode(std::int64_t user, const std::string& appId, const std::string& redirectUri,
                          const std::string& challenge);
    // The holder of a code that matches all of these (and is spent now), or why it was refused.
    std::variant<Holder, std::string> redeemCode(std::string_view code, std::string_view appId,
                                                 std::string_view redirectUri, std::string_view verifier);

    struct Token {
        std::string text;
        std::int64_t expiresIn = 0;  // seconds
    };
    std::optional<Token> issueToken(const Holder& holder);

    enum class Check { Valid, Invalid, Expired };
    struct Checked {
        Check check = Check::Invalid;
        Holder holder;
    };
    Checked checkToken(std::string_view token);

    // A dialog ticket of the token's holder. Empty on failure.
    std::string issueTicket(const Holder& holder);
    // The holder of a live ticket, without spending it.
    std::optional<Holder> ticket(std::string_view ticket);
    // Spends a live ticket: its holder, or nothing when it was not live (spent, expired, unknown).
    std::optional<Holder> spendTicket(std::string_view ticket);

    // How many tokens are live, for `social list`.
    int liveTokens();

    // RFC 7636: a verifier is 43-128 characters of A-Z a-z 0-9 - . _ ~, and a S256 challenge the
    // 43-character Base64url of its SHA-256.
    static bool isVerifier(std::string_view text);
    static bool isChallenge(std::string_view text);
    static std::string challengeOf(std::string_view verifier);

private:
    CloudStore& store_;
    double tokenLifetime_;
};

}  // namespace cloud
