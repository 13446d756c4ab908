/*
 * Runs a player's session with a social web service: it signs in through the desktop's browser,
 * keeps the token, and spends it on Graph requests and web dialogs. A sign-in leaves through
 * openActiveSession and the opener, returns as a link to handleOpenURL, and ends in exchangeCode,
 * which trades the link's code for a token. A random state value ties an answer to the sign-in or
 * dialog that asked for it and works once. One mutex guards the session, the token, the pending
 * entries and the cache; it is released before handlers and completions run, because they may call
 * back into the client.
 */
#include "platform/services/social_client.h"

#include <algorithm>
#include <cctype>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/run_loop.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "platform/device/settings.h"
#include "platform/net/http_client.h"
#include "platform/services/url_opener.h"
#include "platform/storage/keychain.h"

namespace platform {

namespace {

// The one length limit for tokens, sign-in codes and dialog tickets: 512 characters pass, 513 are
// refused.
constexpr std::size_t kMaxTokenLength = 512;

// Tokens, codes, tickets and state values are short texts of URL-safe characters.
bool isUrlSafeText(const std::string& text, std::size_t maxLength) {
    // Empty text is refused here because all_of is true for an empty range and would let it pass.
    if (text.empty() || text.size() > maxLength) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return isUnreserved(c); });
}

// 43 characters of 32 random bytes, or empty when there is no secure randomness.
std::string randomText() {
    // 32 bytes are 256 bits, at 6 bits a character 43 characters, which is also the shortest
    // verifier PKCE allows. Callers have to check for the empty result before using it as a state
    // or a verifier.
    const auto bytes = secureRandomBytes(32);
    return bytes ? base64UrlEncode(*bytes) : std::string();
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string baseSetting(const char* key, const char* fallback) {
    // Trailing slashes are cut because callers add their own "/" before a path, so a base ending
    // in "graph//" becomes one ending in "graph". The empty check keeps back() from being called
    // on an empty string.
    std::string base = secureURL(Settings::shared().string(key, fallback));
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Errors are shared as pointers to const, so code that wants to add fields such as httpStatus
// first copies the result into a mutable SocialError.
SocialErrorPtr makeError(int code, std::string message) {
    auto error = std::make_shared<SocialError>();
    error->domain = "social";
    error->code = code;
    error->message = std::move(message);
    return error;
}

// The code is kSocialLoginFailed for a cancelled and for a failed sign-in alike; callers tell them
// apart by loginFailureReason. The cause, when there is one, hangs below as innerError.
SocialErrorPtr signInError(const std::string& reason, std::string message, SocialErrorPtr inner) {
    auto error = std::make_shared<SocialError>();
    error->domain = "social";
    error->code = kSocialLoginFailed;
    error->message = std::move(message);
    error->loginFailureReason = reason;
    error->innerError = std::move(inner);
    return error;
}

// Runs `work` on the main run loop: at once when already there, else posted.
void onMainLoop(std::function<void()> work) {
    // On the main loop's thread the work runs before this function returns, so the caller must not
    // hold a mutex that the work may want.
    if (RunLoop::main().isCurrentThread())
        work();
    else
        RunLoop::main().post(std::move(work));
}

// The failure a Graph answer stands for, or none for a 2xx answer with JSON (put in `json`).
SocialErrorPtr readGraphAnswer(const HttpResponse& response, std::optional<Json>& json) {
    // The transport failure is checked first, since without an answer there is neither a status
    // nor a body to read.
    if (response.failed()) {
        auto error = std::make_shared<SocialError>(*makeError(kSocialRequestFailed, response.errorText));
        error->networkError = response.error;
        return error;
    }
    // The body is parsed before the status is looked at because a refusal may carry a JSON error
    // object with a better message and the service's code. A 2xx answer whose body does not parse
    // counts as a failure.
    json = parseJson(response.body, "social service answer");
    if (response.status >= 200 && response.status < 300) {
        if (json) return nullptr;
        return makeError(kSocialRequestFailed, "The social service's answer could not be read.");
    }
    auto error = std::make_shared<SocialError>(
        *makeError(kSocialRequestFailed, "The social service answered " + std::to_string(response.status) + "."));
    error->httpStatus = response.status;
    // Each field is type-checked before it is read, so an odd error object leaves the defaults:
    // the message naming the status, and graphCode 0. With status 400 and code 190 in the body,
    // the error ends up with httpStatus 400 and graphCode 190, which send() acts on.
    if (json && json->is_object() && json->contains("error") && (*json)["error"].is_object()) {
        const Json& body = (*json)["error"];
        if (body.contains("message") && body["message"].is_string()) error->message = body["message"].get<std::string>();
        if (body.contains("code") && body["code"].is_number_integer()) error->graphCode = body["code"].get<int>();
    }
    // Callers get either an error or JSON, so the parsed error body is dropped here.
    json.reset();
    return error;
}

}  // namespace

// --- The token cache -----------------------------------------------------------------------------------

SocialTokenCache::SocialTokenCache(Keychain* keychain) : keychain_(keychain) {}

Keychain& SocialTokenCache::keychain() const { return keychain_ ? *keychain_ : Keychain::shared(); }

// Gives nothing when the item is absent, is not a JSON object, or holds no well-formed token.
// Other missing entries take defaults that openActiveSession understands: an expirationDate of 0
// reads as expired, and an empty appId fits any application. Permissions that are not strings are
// skipped.
std::optional<SocialToken> SocialTokenCache::load() const {
    const auto text = keychain().get(kItem);
    if (!text) return std::nullopt;
    const auto json = parseJson(*text, "the social token cache");
    if (!json || !json->is_object()) return std::nullopt;
    SocialToken token;
    token.accessToken = json->value("accessToken", "");
    token.expirationDate = json->value("expirationDate", 0.0);
    token.refreshDate = json->value("refreshDate", 0.0);
    token.appId = json->value("appId", "");
    if (json->contains("permissions") && (*json)["permissions"].is_array())
        for (const auto& p : (*json)["permissions"])
            if (p.is_string()) token.permissions.push_back(p.get<std::string>());
    // Repeats the check made before saving, since the stored text is outside this class's control
    // and the token later goes into request addresses.
    if (!isUrlSafeText(token.accessToken, kMaxTokenLength)) return std::nullopt;
    return token;
}

// Does not look at the token itself; importToken and exchangeCode check it before they call this.
// The key names must match those in load().
bool SocialTokenCache::save(const SocialToken& token) {
    const Json json{{"accessToken", token.accessToken},
                    {"expirationDate", token.expirationDate},
                    {"refreshDate", token.refreshDate},
                    {"permissions", token.permissions},
                    {"appId", token.appId}};
    return keychain().set(kItem, writeJson(json));
}

void SocialTokenCache::clear() { keychain().remove(kItem); }

// --- Frictionless recipients ---------------------------------------------------------------------------

void SocialFrictionlessRecipients::prefetch() {
    // The callback holds a weak pointer, so a running request does not keep this object alive, and
    // an answer that comes after its end is ignored.
    SocialClient::shared().graphRequest(
        "me/apprequestformerrecipients", {}, "GET",
        [weak = weak_from_this()](std::optional<Json> answer, const SocialErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            // The list starts empty and replaces the old one whatever the outcome, so a failed
            // request, or one refused for lack of a token, clears the recipients known before.
            std::vector<std::string> ids;
            if (!error && answer && answer->contains("data") && (*answer)["data"].is_array()) {
                for (const auto& row : (*answer)["data"]) {
                    if (!row.is_object() || !row.contains("recipient_id")) continue;
                    const Json& id = row["recipient_id"];
                    // Ids may come as strings or as unsigned numbers; both end as digit text. The
                    // number 1234 becomes "1234", while -5 is not unsigned, gives an empty text
                    // and is skipped. Texts of more than 32 digits are skipped too.
                    std::string text = id.is_string() ? id.get<std::string>() : id.is_number_unsigned() ? std::to_string(id.get<std::uint64_t>()) : "";
                    if (!text.empty() && text.size() <= 32 && std::all_of(text.begin(), text.end(), ::isdigit))
                        ids.push_back(std::move(text));
                }
            }
            std::lock_guard lock(self->mutex_);
            self->recipients_ = std::move(ids);
        });
}

std::vector<std::string> SocialFrictionlessRecipients::recipients() const {
    // The copy is made under the lock, so the caller can walk its list while a prefetch answer
    // replaces the original.
    std::lock_guard lock(mutex_);
    return recipients_;
}

// --- The client ------------------------------------------------------------------------------------------

SocialClient::SocialClient() = default;
SocialClient::~SocialClient() = default;

SocialClient& SocialClient::shared() {
    // The object is left on the heap on purpose: callbacks of requests and openers capture a bare
    // `this`, which stays valid because the client is never destroyed. Any other instance has to
    // outlive its own pending callbacks.
    static auto* client = new SocialClient();
    return *client;
}

std::string SocialClient::graphBase() { return baseSetting("socialGraphURL", "http://127.0.0.1:8080/graph"); }
std::string SocialClient::dialogBase() { return baseSetting("socialDialogURL", "http://127.0.0.1:8080/dialog"); }
std::string SocialClient::settingsAppId() { return Settings::shared().string("facebookAppId", "000000000000000"); }

SocialSessionState SocialClient::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

bool SocialClient::isOpen() const {
    const SocialSessionState s = state();
    return s == SocialSessionState::open || s == SocialSessionState::openTokenExtended;
}

std::optional<std::string> SocialClient::accessToken() const {
    std::lock_guard lock(mutex_);
    if (!token_) return std::nullopt;
    return token_->accessToken;
}

std::string SocialClient::pendingSignInState() const {
    std::lock_guard lock(mutex_);
    // The state stays readable after its answer was accepted, until the code exchange succeeds or
    // the sign-in fails, because takeSignInAnswer clears just the verifier.
    return signIn_ ? signIn_->state : std::string();
}

// Must be called without mutex_ held: it locks the mutex itself, and a std::mutex cannot be locked
// twice by one thread. The handler is copied out under the lock and called after it, so it may
// reopen or close the session from inside the call.
void SocialClient::changeState(SocialSessionState state, const SocialErrorPtr& error) {
    StateHandler handler;
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        handler = handler_;
        // A closed session is over: its handler hears nothing more.
        if (state == SocialSessionState::closed || state == SocialSessionState::closedLoginFailed) handler_ = nullptr;
    }
    if (handler) onMainLoop([handler, state, error] { handler(state, error); });
}

bool SocialClient::openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                                     StateHandler handler, const std::string& appId) {
    const std::string app = appId.empty() ? settingsAppId() : appId;
    // A unique_lock, because each path that goes on to changeState or the opener has to let go of
    // the mutex before the function ends.
    std::unique_lock lock(mutex_);
    if (state_ == SocialSessionState::open || state_ == SocialSessionState::openTokenExtended) {
        handler_ = std::move(handler);
        return true;
    }
    // The cache has no lock of its own; this class reads and writes it while holding mutex_.
    if (auto cached = cache_.load()) {
        // A token issued to another application is neither used nor deleted. It stays in the
        // keychain until a new sign-in or an import overwrites the item, or the token is cleared.
        const bool forThisApp = cached->appId.empty() || cached->appId == app;
        if (forThisApp && cached->expirationDate > Clock::shared().now()) {
            token_ = *cached;
            handler_ = std::move(handler);
            // Drops a sign-in still waiting in the browser; its late answer no longer matches and
            // is refused.
            signIn_.reset();
            // A passing state, visible through state() between the unlock and changeState. The
            // handler is not told of it and hears `open` as its first call.
            state_ = SocialSessionState::createdTokenLoaded;
            lock.unlock();
            changeState(SocialSessionState::open, nullptr);
            return true;
        }
        if (forThisApp) cache_.clear();  // expired: of no use to anybody
    }
    if (!allowLoginUI) return false;

    // The state travels through the browser and proves that an answer belongs to this sign-in. The
    // verifier stays in the program until exchangeCode sends it straight to the service, so a code
    // picked up from the link is of no use alone.
    PendingSignIn signIn{randomText(), randomText(), app, readPermissions};
    if (signIn.state.empty() || signIn.verifier.empty()) {
        lock.unlock();
        logLine("social: no secure random source for a sign-in");
        return false;
    }
    // Replaces any sign-in still pending: the older state stops matching, and the older handler is
    // dropped without a call. This is stored before the opener starts, so that a fast answer finds
    // it.
    signIn_ = signIn;
    handler_ = std::move(handler);
    state_ = SocialSessionState::opening;
    lock.unlock();

    std::string scope;
    for (const auto& p : readPermissions) scope += (scope.empty() ? "" : ",") + p;
    const QueryItems query{{"client_id", app},
                           {"redirect_uri", kAuthorizeRedirect},
                           {"response_type", "code"},
                           {"state", signIn.state},
                           {"code_challenge", base64UrlEncode(sha256(signIn.verifier))},
                           {"code_challenge_method", "S256"},
                           {"scope", scope}};
    const std::string state = signIn.state;
    // The callback carries this sign-in's state, so an opener that fails late cannot end a newer
    // sign-in. An opener that did not start also arrives here, as status -1, which is why the
    // function returns true either way and the handler learns of the failure later.
    const bool started = runOpenerFor(dialogBase() + "/oauth?" + buildQuery(query), [this, state](int status) {
        if (status == 0) {
            logLine("social: the browser took the sign-in page");
            return;
        }
        const std::string why = status < 0 ? std::string("The opener could not be started.")
                                            : "The opener ended with status " + std::to_string(status) + ".";
        failSignIn(state, signInError(kSocialLoginNoBrowserReason, "No web browser could be opened for the sign-in page.",
                                      makeError(kSocialLoginFailed, why)));
    });
    if (started) logLine("social: the sign-in page went to the browser's opener");
    return true;
}

bool SocialClient::runOpenerFor(const std::string& url, std::function<void(int status)> onExit) {
    const std::string opener = Settings::shared().string("socialOpener", "xdg-open");
    const bool started = runDesktopOpener(opener, url, onExit);
    // Posted rather than called, so a start failure reaches the caller's callback after the
    // calling function has gone on, just as an exit status would.
    if (!started) RunLoop::main().post([onExit] { onExit(-1); });
    return started;
}

// Ends a sign-in at most once. The opener, the answer link and the code exchange can each report a
// failure; whichever comes first resets signIn_, and later ones find no match and return silently.
void SocialClient::failSignIn(const std::string& state, SocialErrorPtr error) {
    {
        std::lock_guard lock(mutex_);
        if (!signIn_ || signIn_->state != state) return;  // answered, replaced or closed meanwhile
        signIn_.reset();
    }
    logf("social: the sign-in failed (%s)", error ? error->message.c_str() : "no reason");
    changeState(SocialSessionState::closedLoginFailed, error);
}

void SocialClient::closeActiveSession(bool clearToken) {
    bool wasLive = false;
    {
        // Whether the session was live is noted before anything is reset, because that decides if
        // the handler hears `closed`. Resetting signIn_ also makes a running code exchange drop
        // its token when the answer arrives.
        std::lock_guard lock(mutex_);
        wasLive = state_ == SocialSessionState::open || state_ == SocialSessionState::openTokenExtended ||
                  state_ == SocialSessionState::opening || state_ == SocialSessionState::createdTokenLoaded;
        token_.reset();
        signIn_.reset();
        if (clearToken) cache_.clear();
        // A session that was not live gets no state change, so the handler, which changeState
        // would otherwise release, is let go here.
        if (!wasLive) handler_ = nullptr;
    }
    if (wasLive) changeState(SocialSessionState::closed, nullptr);
}

void SocialClient::handleDidBecomeActive() {}

// Writes to the cache alone: the current session and its token stay as they are, and the imported
// token is picked up by the next openActiveSession that finds no open session.
bool SocialClient::importToken(const SocialToken& token) {
    if (!isUrlSafeText(token.accessToken, kMaxTokenLength)) return false;
    std::lock_guard lock(mutex_);
    return cache_.save(token);
}

bool SocialClient::isAnswerLink(const std::string& url) {
    const auto parts = splitUrl(url);
    // Scheme and host are compared without regard to case. The path may be empty or a single "/",
    // since some programs add that slash; "/x" is refused.
    if (!parts || lower(parts->scheme) != "vantoro" || (!parts->path.empty() && parts->path != "/")) return false;
    const std::string host = lower(parts->host);
    return host == "authorize" || host == "dialog";
}

bool SocialClient::handleOpenURL(const std::string& url) {
    if (!isAnswerLink(url)) return false;
    // The link was already split successfully in isAnswerLink, so the result can be used without
    // another check, and a host other than "authorize" can here be just "dialog".
    const auto parts = splitUrl(url);
    const std::string host = lower(parts->host);
    const auto items = parseQuery(parts->query);
    if (!items) {
        logLine("social: refused an answer link that cannot be read");
        return false;
    }
    return host == "authorize" ? takeSignInAnswer(*items) : takeDialogAnswer(*items);
}

bool SocialClient::takeSignInAnswer(const QueryItems& items) {
    const auto state = queryValue(items, "state");
    PendingSignIn signIn;
    {
        std::lock_guard lock(mutex_);
        // An empty verifier marks a sign-in whose answer was already taken. A refused link changes
        // nothing, so the real answer can still follow.
        if (!signIn_ || !state || *state != signIn_->state || signIn_->verifier.empty()) {
            logLine("social: refused a sign-in answer that this game's sign-in did not ask for");
            return false;
        }
        // The copy is taken before the verifier is cleared because exchangeCode needs it. The
        // entry itself stays pending, so failSignIn and the exchange can still recognise their
        // sign-in by its state.
        signIn = *signIn_;
        signIn_->verifier.clear();  // the state is spent: the same answer again is refused
    }
    if (const auto error = queryValue(items, "error")) {
        // "access_denied" is OAuth's word for a player who said no; it is reported as a
        // cancellation without an inner error. Other values count as failures, with the
        // description, or the bare value when there is none, as the inner message.
        const bool cancelled = *error == "access_denied";
        const std::string text = queryValue(items, "error_description").value_or(*error);
        failSignIn(signIn.state, signInError(cancelled ? kSocialLoginCancelledReason : kSocialLoginFailedReason,
                                             cancelled ? "The player cancelled the sign-in." : "The sign-in was refused.",
                                             cancelled ? nullptr : makeError(kSocialLoginFailed, text)));
        // True although the sign-in failed: the return value says that the link was accepted, and
        // the outcome goes to the handler.
        return true;
    }
    const auto code = queryValue(items, "code");
    if (!code || !isUrlSafeText(*code, kMaxTokenLength)) {
        failSignIn(signIn.state, signInError(kSocialLoginFailedReason, "The sign-in answer carries no code.",
                                             makeError(kSocialLoginFailed, "no code")));
        return true;
    }
    exchangeCode(signIn, *code);
    return true;
}

// The redirect address and client id must equal those of the sign-in page's address, as OAuth
// servers compare them. The client id comes from the pending sign-in, so a setting changed
// meanwhile has no effect.
void SocialClient::exchangeCode(const PendingSignIn& signIn, const std::string& code) {
    HttpRequest request;
    request.url = graphBase() + "/oauth/access_token";
    request.method = "POST";
    request.headers.set("Content-Type", "application/x-www-form-urlencoded");
    request.body = buildQuery({{"grant_type", "authorization_code"},
                               {"code", code},
                               {"redirect_uri", kAuthorizeRedirect},
                               {"client_id", signIn.appId},
                               {"code_verifier", signIn.verifier}});
    request.timeoutSeconds = kRequestTimeout;
    request.maxBodyBytes = 64 * 1024;
    HttpClient::shared().start(std::move(request), [this, signIn](HttpResponse response) {
        std::optional<Json> answer;
        SocialErrorPtr error = readGraphAnswer(response, answer);
        SocialToken token;
        if (!error) {
            token.accessToken = answer->is_object() ? answer->value("access_token", "") : "";
            const double lifetime = answer->is_object() && (*answer)["expires_in"].is_number() ? (*answer)["expires_in"].get<double>() : 0;
            const double now = Clock::shared().now();
            // The service gives a lifetime in seconds and the cache keeps a point in time: at
            // clock 1000, a lifetime of 3600 gives 4600, which openActiveSession later compares
            // with the clock.
            token.expirationDate = now + lifetime;
            token.refreshDate = now;
            token.permissions = signIn.permissions;
            token.appId = signIn.appId;
            // Written as !(lifetime > 0) so that a missing, zero, negative or NaN lifetime is
            // refused alike.
            if (!isUrlSafeText(token.accessToken, kMaxTokenLength) || !(lifetime > 0))
                error = makeError(kSocialRequestFailed, "The token answer could not be read.");
        }
        if (error) {
            failSignIn(signIn.state, signInError(kSocialLoginFailedReason, "The sign-in could not be completed.", error));
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Checked again because the session may have been closed or a new sign-in begun during
            // the request; the token is then neither used nor saved.
            if (!signIn_ || signIn_->state != signIn.state) return;  // closed or replaced meanwhile
            signIn_.reset();
            token_ = token;
            // A failed save does not stop the sign-in: the session opens with the token in memory.
            if (!cache_.save(token)) logLine("social: the token could not be kept for the next start");
        }
        logLine("social: signed in");
        changeState(SocialSessionState::open, nullptr);
    });
}

std::string SocialClient::tokenOrRefuse(const GraphCompletion& completion) {
    std::string token;
    {
        std::lock_guard lock(mutex_);
        if (token_) token = token_->accessToken;
    }
    // The refusal is posted, so a completion never runs inside the request call that caused it.
    // Callers just return when they get an empty text.
    if (token.empty()) {
        RunLoop::main().post([completion] {
            if (completion) completion(std::nullopt, makeError(kSocialNotSignedIn, "The session is not open."));
        });
    }
    return token;
}

void SocialClient::fqlRequest(const std::string& query, GraphCompletion completion, double timeout) {
    // Addresses stay well below the 8 KB a server takes in a request line.
    constexpr std::size_t kLongestQueryInAddress = 4000;
    // The encoded length is measured because that is what the address holds: 1,400 characters that
    // each encode to three bytes make 4,200, over the limit, so that query goes as a POST.
    if (percentEncode(query).size() <= kLongestQueryInAddress) {
        graphRequest("fql", {{"q", query}}, "GET", std::move(completion), timeout);
        return;
    }
    const std::string token = tokenOrRefuse(completion);
    if (token.empty()) return;
    HttpRequest request;
    // The body is taken up by the bare query text, so the token has to go in the address here,
    // unlike in graphRequest's form POST.
    request.url = graphBase() + "/fql?" + buildQuery({{"access_token", token}});
    request.method = "POST";
    request.headers.set("Content-Type", "text/plain; charset=utf-8");
    request.body = query;
    request.timeoutSeconds = timeout;
    send(std::move(request), token, std::move(completion));
}

void SocialClient::graphRequest(const std::string& path, QueryItems parameters, const std::string& method,
                                GraphCompletion completion, double timeout) {
    const std::string token = tokenOrRefuse(completion);
    if (token.empty()) return;
    std::string relative = path;
    while (!relative.empty() && relative.front() == '/') relative.erase(relative.begin());
    HttpRequest request;
    request.url = graphBase() + "/" + relative;
    request.method = method;
    // Added last, to the function's own copy of the parameters, so the caller's list does not gain
    // the token.
    parameters.emplace_back("access_token", token);
    if (method == "POST") {
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = buildQuery(parameters);
    } else {
        // A path may bring its own query: "me?fields=id" is continued with "&", plain "me" with
        // "?".
        request.url += (relative.find('?') == std::string::npos ? "?" : "&") + buildQuery(parameters);
    }
    request.timeoutSeconds = timeout;
    send(std::move(request), token, std::move(completion));
}

void SocialClient::send(HttpRequest request, const std::string& token, GraphCompletion completion) {
    request.maxBodyBytes = kMaxAnswerBytes;
    HttpClient::shared().start(std::move(request), [this, token, completion](HttpResponse response) {
        std::optional<Json> answer;
        SocialErrorPtr error = readGraphAnswer(response, answer);
        if (error && error->graphCode == kSocialInvalidTokenCode) {
            bool refusedOurs = false;
            {
                std::lock_guard lock(mutex_);
                // The token of this request is compared with the current one, so a late refusal of
                // an old token does not close a session opened since with a new one.
                refusedOurs = token_ && token_->accessToken == token;
            }
            if (refusedOurs) {
                logLine("social: the service no longer takes the token; the session is closed");
                // Called after the lock above is released, as it locks mutex_ itself. It comes
                // before the completion, which therefore already finds the session closed.
                closeActiveSession(true);
            }
        }
        if (completion) completion(std::move(answer), error);
    });
}

std::string SocialClient::pictureURL(const std::string& userId) const {
    return graphBase() + "/" + userId + "/picture?type=square";
}

// Works in two steps: a Graph request made with the token fetches a ticket, then the browser opens
// the dialog page with that ticket, so the token stays out of the browser's address.
void SocialClient::presentDialog(const std::string& name, QueryItems parameters, bool frictionless,
                                 DialogCompletion completion) {
    logf("social: the %s dialog is asked for", name.c_str());
    graphRequest("me/dialog_tickets", {}, "POST",
                 [this, name, parameters, frictionless, completion](std::optional<Json> answer, const SocialErrorPtr& error) {
        const std::string ticket = !error && answer && answer->is_object() ? answer->value("ticket", "") : "";
        const std::string state = randomText();
        if (!isUrlSafeText(ticket, kMaxTokenLength) || state.empty()) {
            auto failure = std::make_shared<SocialError>(*makeError(kSocialDialogFailed, "The dialog could not be prepared."));
            // Holds the request's error, or null when the request succeeded but the ticket or the
            // random state was unusable.
            failure->innerError = error;
            if (completion) completion(SocialDialogResult::notCompleted, "", failure);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            // Stored before the opener runs, so a quick answer finds it. The entry leaves the map
            // through the answer, a failed opener or resetForTests; closing the session does not
            // touch it.
            dialogs_[state] = completion;
        }
        QueryItems query{{"ticket", ticket}, {"redirect_uri", kDialogRedirect}, {"state", state}};
        query.insert(query.end(), parameters.begin(), parameters.end());
        if (frictionless) query.emplace_back("frictionless", "1");
        runOpenerFor(dialogBase() + "/" + name + "?" + buildQuery(query), [this, state](int status) {
            if (status == 0) return;
            DialogCompletion pending;
            {
                std::lock_guard lock(mutex_);
                // The opener's failure and the answer link compete for the entry. The first to
                // erase it calls the completion and the other finds nothing, so the completion
                // runs once.
                auto it = dialogs_.find(state);
                if (it == dialogs_.end()) return;
                pending = std::move(it->second);
                dialogs_.erase(it);
            }
            if (pending)
                pending(SocialDialogResult::notCompleted, "",
                        makeError(kSocialDialogFailed, "The dialog page could not be opened (" + std::to_string(status) + ")."));
        });
    });
}

// Erasing the entry spends the state, so the same link handed over again is refused. A link
// without a state is treated like an unknown one.
bool SocialClient::takeDialogAnswer(const QueryItems& items) {
    const auto state = queryValue(items, "state");
    DialogCompletion completion;
    {
        std::lock_guard lock(mutex_);
        auto it = state ? dialogs_.find(*state) : dialogs_.end();
        if (it == dialogs_.end()) {
            logLine("social: refused a dialog answer that this game's dialogs did not ask for");
            return false;
        }
        completion = std::move(it->second);
        dialogs_.erase(it);
    }
    const std::string result = queryValue(items, "result").value_or("");
    QueryItems rest;
    // Entries other than the state and result are passed on: from state, result=completed and
    // post_id=7, the completion's link keeps just post_id=7.
    for (const auto& item : items)
        if (item.first != "state" && item.first != "result") rest.push_back(item);
    const std::string url = std::string(kDialogRedirect) + "?" + buildQuery(rest);
    SocialErrorPtr error;
    SocialDialogResult kind = SocialDialogResult::notCompleted;
    if (result == "completed") {
        kind = SocialDialogResult::completed;
    } else if (result != "cancelled") {
        auto failure = std::make_shared<SocialError>(
            *makeError(kSocialDialogFailed, queryValue(items, "error_message").value_or("The dialog failed.")));
        const std::string code = queryValue(items, "error_code").value_or("");
        // At most eight digits are converted; the largest, 99999999, fits an int, so stoi cannot
        // throw. Other codes leave graphCode at 0.
        if (!code.empty() && code.size() < 9 && std::all_of(code.begin(), code.end(), ::isdigit)) failure->graphCode = std::stoi(code);
        error = failure;
    }
    RunLoop::main().post([completion, kind, url, error] {
        if (completion) completion(kind, url, error);
    });
    return true;
}

// Drops the handler and the dialog completions without calling them. A code exchange still under
// way finds no pending sign-in and discards its token.
void SocialClient::resetForTests() {
    std::lock_guard lock(mutex_);
    state_ = SocialSessionState::created;
    token_.reset();
    handler_ = nullptr;
    signIn_.reset();
    dialogs_.clear();
}

}  // namespace platform
