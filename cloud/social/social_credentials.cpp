/*
 * Issues and checks three kinds of random credentials, all stored as hashes with a user, an app
 * and an expiry time. A sign-in gets a code from issueCode, redeemCode exchanges it for a Holder,
 * and issueToken makes an access token for that Holder; checkToken later turns the token back into
 * its Holder, for whom issueTicket can make a ticket. prepare must have created the tables first.
 * Each method that touches them takes the store's lock itself, and expired rows are cleared when a
 * new credential of the same kind is issued.
 */
#include "social_credentials.h"

#include <algorithm>
#include <cmath>

#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "common/signature_check.h"
#include "common/sql_bind.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

using Step = platform::Statement::Step;

constexpr const char* kCredentialsSchema =
    "CREATE TABLE IF NOT EXISTS social_codes (code_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
    "app_id TEXT NOT NULL, redirect_uri TEXT NOT NULL, challenge TEXT NOT NULL, expires REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS social_tokens (token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
    "app_id TEXT NOT NULL, issued REAL NOT NULL, expires REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS social_tickets (ticket_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
    "app_id TEXT NOT NULL, expires REAL NOT NULL)";

// Bounds what is hashed and looked up for a caller. Credentials made here are far shorter, 43
// characters.
constexpr size_t kMaxCredentialBytes = 512;

// New random credential text, empty when the system has no random bytes to give.
std::string newSecret() {
    // 32 bytes are 256 bits, and at 6 bits a character they take 43 characters of Base64url.
    // Callers must treat an empty result as failure and store nothing.
    const auto bytes = platform::secureRandomBytes(32);
    return bytes ? platform::base64UrlEncode(*bytes) : std::string();
}

// Lookups hash the presented text and search for that, so the table's primary key finds it without
// the credential itself being stored. A change of hash or encoding would make all stored
// credentials unknown.
std::string hashOf(std::string_view secret) { return platform::hexEncode(platform::sha256(secret)); }

bool isUrlSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Turns away text that cannot be a credential before the lock is taken and the database asked.
bool plausible(std::string_view secret) {
    return !secret.empty() && secret.size() <= kMaxCredentialBytes && std::all_of(secret.begin(), secret.end(), isUrlSafe);
}

}  // namespace

bool SocialCredentials::isVerifier(std::string_view text) {
    return text.size() >= 43 && text.size() <= 128 &&
           std::all_of(text.begin(), text.end(), [](char c) { return isUrlSafe(c) || c == '.' || c == '~'; });
}

// Exactly 43 characters, as a SHA-256 digest of 32 bytes takes in Base64url without padding; one
// with a trailing '=' is refused.
bool SocialCredentials::isChallenge(std::string_view text) {
    return text.size() == 43 && std::all_of(text.begin(), text.end(), isUrlSafe);
}

std::string SocialCredentials::challengeOf(std::string_view verifier) {
    return platform::base64UrlEncode(platform::sha256(verifier));
}

bool SocialCredentials::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    if (!store_.database().exec(kCredentialsSchema)) {
        *error = "cannot prepare the social credential tables: " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

// The app, redirect address and challenge are stored with the code so that redeemCode can demand
// the same ones. The plain code exists only in the return value and cannot be recovered from the
// table.
std::string SocialCredentials::issueCode(std::int64_t user, const std::string& appId, const std::string& redirectUri,
                                         const std::string& challenge) {
    const std::string code = newSecret();
    if (code.empty()) return {};
    const double now = cloudNow();
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    // Clears codes past their time, which keeps the table from growing with sign-ins that were
    // never finished. Its result is not needed, as redeemCode checks the expiry itself.
    execute(db, "DELETE FROM social_codes WHERE expires < ?1", now);
    if (!execute(db,
                 "INSERT INTO social_codes (code_hash, user_id, app_id, redirect_uri, challenge, expires) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                 hashOf(code), user, appId, redirectUri, challenge, now + kCodeLifetime))
        return {};
    return code;
}

// The string alternative carries the reason for a refusal. Format errors are found before the
// lookup and leave the code usable; from the lookup on, a code that exists is spent, whichever
// later check fails.
std::variant<SocialCredentials::Holder, std::string> SocialCredentials::redeemCode(std::string_view code,
                                                                                    std::string_view appId,
                                                                                    std::string_view redirectUri,
                                                                                    std::string_view verifier) {
    if (!plausible(code)) return std::string("Invalid verification code format.");
    if (!isVerifier(verifier)) return std::string("The code_verifier is missing or malformed.");
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    auto find = bound(db,
                      "SELECT user_id, app_id, redirect_uri, challenge, expires FROM social_codes WHERE code_hash = ?1",
                      hashOf(code));
    if (!find.isValid() || find.step() != Step::Row)
        return std::string("This authorization code has expired or was used.");
    // The columns are copied out before finalize, because they cannot be read once the statement
    // is gone and the row is about to be deleted.
    Holder holder{find.columnInt64(0), find.columnText(1)};
    const std::string storedRedirect = find.columnText(2), challenge = find.columnText(3);
    const double expires = find.columnDouble(4);
    find.finalize();
    // A code is spent by its first redemption, right or wrong: a guessed verifier gets one try.
    execute(db, "DELETE FROM social_codes WHERE code_hash = ?1", hashOf(code));
    // Checked after the deletion, so an expired code is removed too. It gets the same message as
    // an unknown or used one.
    if (expires < cloudNow()) return std::string("This authorization code has expired or was used.");
    if (holder.appId != appId) return std::string("The code was issued to another client_id.");
    if (storedRedirect != redirectUri) return std::string("The redirect_uri differs from the one of the sign-in.");
    // Hashes the verifier and compares the result with the challenge given at sign-in: only
    // someone who knows the verifier behind the challenge can pass.
    if (!sameText(challengeOf(verifier), challenge)) return std::string("The code_verifier does not match the challenge.");
    return holder;
}

std::optional<SocialCredentials::Token> SocialCredentials::issueToken(const Holder& holder) {
    const std::string token = newSecret();
    if (token.empty()) return std::nullopt;
    const double now = cloudNow();
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    // Expired tokens stay for another day (86400 seconds), during which checkToken can still
    // answer Expired. Once the row is gone, the same token is Invalid.
    execute(db, "DELETE FROM social_tokens WHERE expires < ?1", now - 86400);
    if (!execute(db,
                 "INSERT INTO social_tokens (token_hash, user_id, app_id, issued, expires) VALUES (?1, ?2, ?3, ?4, ?5)",
                 hashOf(token), holder.user, holder.appId, now, now + tokenLifetime_))
        return std::nullopt;
    // The lifetime is a double in the table's arithmetic, but the caller gets whole seconds:
    // 5184000 for the default of 60 days.
    return Token{token, static_cast<std::int64_t>(std::llround(tokenLifetime_))};
}

// An unknown, malformed or unreadable token gives the default Checked, Invalid with an empty
// holder. An expired one still carries its holder, so callers must look at check before they use
// it.
SocialCredentials::Checked SocialCredentials::checkToken(std::string_view token) {
    if (!plausible(token)) return {};
    std::lock_guard lock(store_.lock());
    auto find = bound(store_.database(), "SELECT user_id, app_id, expires FROM social_tokens WHERE token_hash = ?1",
                      hashOf(token));
    if (!find.isValid() || find.step() != Step::Row) return {};
    Checked checked{Check::Valid, {find.columnInt64(0), find.columnText(1)}};
    // A token is expired at the very second of its expiry, which matches the "expires > ?1" in
    // liveTokens; codes and tickets still count at that moment.
    if (find.columnDouble(2) <= cloudNow()) checked.check = Check::Expired;
    return checked;
}

std::string SocialCredentials::issueTicket(const Holder& holder) {
    const std::string ticket = newSecret();
    if (ticket.empty()) return {};
    const double now = cloudNow();
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    execute(db, "DELETE FROM social_tickets WHERE expires < ?1", now);
    if (!execute(db, "INSERT INTO social_tickets (ticket_hash, user_id, app_id, expires) VALUES (?1, ?2, ?3, ?4)",
                 hashOf(ticket), holder.user, holder.appId, now + kTicketLifetime))
        return {};
    return ticket;
}

// Only looks, so the same ticket can be shown repeatedly. A later spendTicket can still fail,
// since the ticket may expire or be spent in between.
std::optional<SocialCredentials::Holder> SocialCredentials::ticket(std::string_view ticket) {
    if (!plausible(ticket)) return std::nullopt;
    std::lock_guard lock(store_.lock());
    auto find = bound(store_.database(),
                      "SELECT user_id, app_id FROM social_tickets WHERE ticket_hash = ?1 AND expires >= ?2",
                      hashOf(ticket), cloudNow());
    if (!find.isValid() || find.step() != Step::Row) return std::nullopt;
    return Holder{find.columnInt64(0), find.columnText(1)};
}

std::optional<SocialCredentials::Holder> SocialCredentials::spendTicket(std::string_view ticket) {
    if (!plausible(ticket)) return std::nullopt;
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    // Finding and deleting are one statement, so of two attempts to spend a ticket only one gets
    // the row back, even if the other comes from another process on the same file.
    auto spend = bound(db,
                       "DELETE FROM social_tickets WHERE ticket_hash = ?1 AND expires >= ?2 RETURNING user_id, app_id",
                       hashOf(ticket), cloudNow());
    if (!spend.isValid() || spend.step() != Step::Row) return std::nullopt;
    Holder holder{spend.columnInt64(0), spend.columnText(1)};
    // Steps the DELETE to its end so that the statement completes. The hash is the primary key, so
    // there is no second row and the body has nothing to do.
    while (spend.step() == Step::Row) {
    }
    return holder;
}

// A failed query counts as 0. Expired tokens still waiting for their removal are left out.
int SocialCredentials::liveTokens() {
    std::lock_guard lock(store_.lock());
    auto count = bound(store_.database(), "SELECT COUNT(*) FROM social_tokens WHERE expires > ?1", cloudNow());
    return count.isValid() && count.step() == Step::Row ? count.columnInt(0) : 0;
}

}  // namespace cloud
