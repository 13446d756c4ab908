/*
 * Answers a registration with a token it works out locally, posted to the main run loop so the
 * delegate hears it after the registering call has returned. deviceToken() looks in the keychain
 * first, then at a token held in memory, and last hashes the device identifier. renewDeviceToken()
 * fills the first of these, or the second when the keychain refuses.
 */
#include "platform/services/push_registration.h"

#include <filesystem>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "platform/device/device_identifier.h"
#include "platform/host/application.h"
#include "platform/storage/keychain.h"

namespace platform {

namespace {
int gEnabledTypes = 0;
bool gFails = false;

// A renewed token the keychain could not keep, for the keychain folder it belongs to: it holds
// for this run.
struct TokenSemChaveiro {
    std::filesystem::path pasta;
    std::string token;
};
std::optional<TokenSemChaveiro>& tokenSemChaveiro() {
    static auto* t = new std::optional<TokenSemChaveiro>();
    return *t;
}
}  // namespace

void PushRegistration::registerForRemoteNotificationTypes(int types) {
    // Outcome and token are both fixed at the call, so a later setFailsForTests() or renewal does
    // not change an answer already posted. A failing registration leaves the enabled types as they
    // were.
    const bool fails = gFails;
    if (!fails) gEnabledTypes = types;
    std::string token = deviceToken();
    RunLoop::main().post([fails, token] {
        Application& app = Application::shared();
        ApplicationDelegate* delegate = app.delegate();
        if (!app.isRunning() || delegate == nullptr) return;
        if (fails)
            delegate->didFailToRegisterForRemoteNotifications(app, "no push service");
        else
            delegate->didRegisterForRemoteNotifications(app, token);
    });
}

std::string PushRegistration::deviceToken() {
    // A renewed token (64 hex digits in the keychain) takes the place of the identifier's.
    Keychain& chaveiro = Keychain::shared();
    if (const auto renovado = chaveiro.get(kRenewedTokenItem)) {
        // The keychain holds hex, callers get the raw bytes: 64 digits decode to 32. An item that
        // does not decode to that size is passed over.
        if (auto bytes = hexDecode(*renovado); bytes && bytes->size() == 32) return *bytes;
    }
    // The folder is compared so that a token held for one profile's keychain is not given out
    // under another's.
    if (const auto& semChaveiro = tokenSemChaveiro(); semChaveiro && semChaveiro->pasta == chaveiro.folder())
        return semChaveiro->token;
    return sha256(deviceIdentifier());
}

std::string PushRegistration::renewDeviceToken() {
    // Without secure random bytes, the hash of a fresh UUID serves, also 32 bytes long.
    std::string token = secureRandomBytes(32).value_or(sha256(makeRandomUuid()));
    Keychain& chaveiro = Keychain::shared();
    if (!chaveiro.set(kRenewedTokenItem, hexEncode(token))) {
        logLine("notifications: the new push token could not be kept; it holds for this run only");
        tokenSemChaveiro() = TokenSemChaveiro{chaveiro.folder(), token};
    }
    return token;
}

int PushRegistration::enabledRemoteNotificationTypes() { return gEnabledTypes; }
void PushRegistration::setFailsForTests(bool fails) { gFails = fails; }
// A renewed token already in the keychain stays there.
void PushRegistration::resetForTests() {
    gEnabledTypes = 0;
    gFails = false;
    tokenSemChaveiro().reset();
}

}  // namespace platform
