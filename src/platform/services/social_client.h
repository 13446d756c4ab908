// The social-network client: the player's session with the social service (sign-in, the token
// kept in the keychain stand-in), the service's Graph requests (JSON over HTTP, FQL included) and
// its web dialogs (a wall post, app requests).
//
// Sign-in works as desktop programs sign in to web services (RFC 8252): the client opens the
// service's sign-in page in the desktop's browser through the opener command of the setting
// "socialOpener" (default "xdg-open"; run directly, never through a shell), the player picks an
// account there, and the page answers through a link vantoro://authorize?code=..&state=.. that
// `vantoro open` hands to the running game, which passes it to handleOpenURL. A link is taken
// only with the state value of the sign-in this client started, and its one-time code is
// exchanged for the token with a PKCE verifier (RFC 7636), so neither the link nor the browser
// ever carries the token. Dialogs go the same way with vantoro://dialog?state=.. answers.
//
//   auto& social = platform::SocialClient::shared();
//   social.openActiveSession({}, true, [](platform::SocialSessionState s, platform::SocialErrorPtr e) { ... });
//   social.graphRequest("me", {}, "GET", [](std::optional<platform::Json> answer, platform::SocialErrorPtr e) { ... });
//
// Settings: "socialGraphURL", "socialDialogURL" (bases of the requests and pages; plain http
// only to this machine), "socialOpener", "facebookAppId" (the client id).
// Session-state handlers, request and dialog answers run on the main run loop. The token is never
// logged. Thread-safe.
// Depends on: platform core, net, crypto, storage (keychain), device (settings), data (JSON).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "platform/net/http_types.h"
#include "platform/net/url.h"

namespace platform {

class Keychain;

// The session's states, numbered as the game's social code knows them.
enum class SocialSessionState : int {
    created = 0,
    createdTokenLoaded = 1,
    opening = 2,
    open = 513,
    openTokenExtended = 514,
    closedLoginFailed = 257,
    closed = 258,
};

// A failure handed to a completion. Errors of the client itself have the domain "social".
struct SocialError {
    std::string domain;
    int code = 0;
    std::string message;
    // Sign-in failures: why (one of the reasons below); empty otherwise.
    std::string loginFailureReason;
    // The failure under this one (a sign-in that failed on the network), or none.
    std::shared_ptr<const SocialError> innerError;
    int httpStatus = 0;    // of a refused request
    int graphCode = 0;     // the service's error code ("code" of its error object)
    int networkError = 0;  // net_error code of a request that got no answer
};
using SocialErrorPtr = std::shared_ptr<const SocialError>;

// Codes of the client's errors.
inline constexpr int kSocialLoginFailed = 2;     // the sign-in failed or was cancelled
inline constexpr int kSocialRequestFailed = 5;   // a Graph request failed (network or service)
inline constexpr int kSocialDialogFailed = 7;    // a dialog could not be shown or answered an error
inline constexpr int kSocialNotSignedIn = 8;     // a request needs an open session
// Reasons of sign-in failures (SocialError::loginFailureReason).
inline constexpr const char* kSocialLoginFailedReason = "com.facebook.sdk:ErrorLoginFailedReason";
inline constexpr const char* kSocialLoginCancelledReason = "com.facebook.sdk:UserLoginCancelled";
inline constexpr const char* kSocialLoginDisallowedReason = "com.facebook.sdk:SystemLoginDisallowedWithoutError";
// The sign-in page never reached a browser (the desktop's opener failed or could not be started).
inline constexpr const char* kSocialLoginNoBrowserReason = "social:NoBrowserForTheSignInPage";
// The service's code for a token it does not take (sign in again).
inline constexpr int kSocialInvalidTokenCode = 190;

struct SocialToken {
    std::string accessToken;
    double expirationDate = 0;  // seconds since 2001, as the game's clock reads time
    double refreshDate = 0;
    std::vector<std::string> permissions;
    std::string appId;  // the client id it was issued to; empty: any
};

// The token cache: one keychain item. Never logged.
class SocialTokenCache {
public:
    static constexpr const char* kItem = "com.kivora.vantoro.social-token";
    explicit SocialTokenCache(Keychain* keychain = nullptr);  // nullptr: the shared profile's
    std::optional<SocialToken> load() const;
    bool save(const SocialToken& token);
    void clear();

private:
    Keychain& keychain() const;
    Keychain* keychain_;
};

// The friends to whom the player's app requests go without a confirmation page: those he sent
// a request before. Filled by prefetch (an answer on the main run loop); read any time. Made
// with std::make_shared (a prefetch answer that finds it gone is dropped).
class SocialFrictionlessRecipients : public std::enable_shared_from_this<SocialFrictionlessRecipients> {
public:
    void prefetch();
    std::vector<std::string> recipients() const;
    bool hasPrefetched() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> recipients_;
    bool prefetched_ = false;
};

enum class SocialDialogResult { completed, notCompleted };

class SocialClient {
public:
    using StateHandler = std::function<void(SocialSessionState state, const SocialErrorPtr& error)>;
    using GraphCompletion = std::function<void(std::optional<Json> answer, const SocialErrorPtr& error)>;
    // The dialog's closing link ("vantoro://dialog?post_id=..": the answer's entries without
    // the state and the result), or empty when none came.
    using DialogCompletion = std::function<void(SocialDialogResult result, const std::string& url, const SocialErrorPtr& error)>;

    static constexpr const char* kAuthorizeRedirect = "vantoro://authorize";
    static constexpr const char* kDialogRedirect = "vantoro://dialog";
    static constexpr double kRequestTimeout = 60;
    static constexpr std::size_t kMaxAnswerBytes = 8 * 1024 * 1024;

    SocialClient();
    ~SocialClient();
    SocialClient(const SocialClient&) = delete;
    SocialClient& operator=(const SocialClient&) = delete;

    // The client of the program, made on first use and never destroyed.
    static SocialClient& shared();

    // --- The session ------------------------------------------------------------------------------
    SocialSessionState state() const;
    bool isOpen() const;
    // Opens the active session for `appId` (the setting "facebookAppId" when empty) and makes
    // `handler` the one told of every later state change of it (open, failed, closed). A token
    // in the cache that is still valid opens it at once; otherwise, when `allowLoginUI`, the
    // sign-in page is opened and the session opens when its answer comes back. Without a token
    // and without `allowLoginUI` nothing happens and false is returned; otherwise true. An open
    // session stays open (the handler is replaced).
    bool openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI, StateHandler handler,
                           const std::string& appId = "");
    // Closes the session (its handler hears `closed` when it was open or opening); with
    // `clearToken` the cached token is forgotten too (also when the session was closed already).
    void closeActiveSession(bool clearToken);
    // A link opened by the desktop: a sign-in or dialog answer of this client. True when it was
    // one and carried the state of a sign-in or dialog it is waiting for.
    bool handleOpenURL(const std::string& url);
    // True for the client's answer links: vantoro://authorize?.. and vantoro://dialog?..
    static bool isAnswerLink(const std::string& url);
    // The program became active again (a sign-in page left open stays valid).
    void handleDidBecomeActive();
    // Puts a token into the cache (a token the game kept elsewhere before). False when it could
    // not be stored or is not a token.
    bool importToken(const SocialToken& token);
    // The token of the open session, or nothing.
    std::optional<std::string> accessToken() const;
    // The state value of the sign-in waiting for its answer (tests), or empty.
    std::string pendingSignInState() const;

    // --- Requests --------------------------------------------------------------------------------------
    // A Graph request on `path` (relative to the Graph base) with the session's token. Methods:
    // GET, DELETE (entries in the query), POST (entries as a form). The answer's JSON, or an
    // error. A refusal of the token (code 190) closes the session and forgets the token.
    void graphRequest(const std::string& path, QueryItems parameters, const std::string& method,
                      GraphCompletion completion, double timeout = kRequestTimeout);
    // An FQL query: GET of "fql" with the parameter "q", or, for a text too long for an address
    // (a long list of ids to leave out), a POST with the text as its body. Answers as above.
    void fqlRequest(const std::string& query, GraphCompletion completion, double timeout = kRequestTimeout);
    // The address of a user's square picture (no token needed); `userId` is a plain id (letters,
    // digits, '-'), which the caller checks.
    std::string pictureURL(const std::string& userId) const;

    // --- Dialogs ------------------------------------------------------------------------------------
    // Shows the dialog `name` ("feed" or "apprequests") with `parameters` in the desktop's
    // browser; `frictionless` lets the page skip the confirmation for former recipients.
    void presentDialog(const std::string& name, QueryItems parameters, bool frictionless, DialogCompletion completion);

    // Tests: forget the session, pending sign-in and dialogs (the cache is left alone).
    void resetForTests();

private:
    struct PendingSignIn {
        std::string state;
        std::string verifier;
        std::string appId;
        std::vector<std::string> permissions;
    };

    static std::string graphBase();
    static std::string dialogBase();
    static std::string settingsAppId();
    void changeState(SocialSessionState state, const SocialErrorPtr& error);
    void failSignIn(const std::string& state, SocialErrorPtr error);
    bool takeSignInAnswer(const QueryItems& items);
    bool takeDialogAnswer(const QueryItems& items);
    void exchangeCode(const PendingSignIn& signIn, const std::string& code);
    void openWithToken(const SocialToken& token);
    // Starts the social opener for `url`; `onExit` gets its exit status on the main run loop (0: the
    // browser took the page), -1 when it could not be started. True when it was started.
    bool runOpenerFor(const std::string& url, std::function<void(int status)> onExit);
    // The session's token, or an answer "not open" posted for `completion` (empty then).
    std::string tokenOrRefuse(const GraphCompletion& completion);
    // Sends a Graph request made with `token` and reads its answer.
    void send(HttpRequest request, const std::string& token, GraphCompletion completion);

    mutable std::mutex mutex_;
    SocialSessionState state_ = SocialSessionState::created;
    std::optional<SocialToken> token_;
    StateHandler handler_;
    std::optional<PendingSignIn> signIn_;
    std::map<std::string, DialogCompletion> dialogs_;  // by state value
    SocialTokenCache cache_;
};

}  // namespace platform
