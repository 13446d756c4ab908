/*
 * Keeps the push token and the push country code in one lazily made, mutex-guarded store, so that
 * any thread can set or read them.
 */
#include "Multiplayer/MultiplayerGameState.h"

#include <mutex>

namespace {

struct Valores {
    std::mutex trava;
    std::optional<std::string> token;
    std::optional<std::string> pais;
};

// Never destroyed: other threads may still read it while the program ends.
Valores& valores() {
    static auto* v = new Valores();
    return *v;
}

}  // namespace

void MultiplayerGameState::setPushToken(std::optional<std::string> token) {
    std::lock_guard trava(valores().trava);
    valores().token = std::move(token);
}

void MultiplayerGameState::setCountryCodeForPush(std::optional<std::string> code) {
    std::lock_guard trava(valores().trava);
    valores().pais = std::move(code);
}

std::optional<std::string> MultiplayerGameState::pushToken() {
    std::lock_guard trava(valores().trava);
    // The copy is made before the lock is released, so a later set cannot change what the caller
    // holds.
    return valores().token;
}

std::optional<std::string> MultiplayerGameState::countryCodeForPush() {
    std::lock_guard trava(valores().trava);
    return valores().pais;
}
