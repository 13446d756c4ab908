#include "progression/ProgressionHook.h"

#include "app/util/SharedHook.h"

bool ProgressionHook::multiplayerAvailable() {
    const auto s = readHook<ProgressionHook>();
    return s->isMultiplayerModeAvailable ? s->isMultiplayerModeAvailable() : false;
}

void ProgressionHook::event(const std::string& name) {
    const auto s = readHook<ProgressionHook>();
    if (s->eventoFlurryE) s->eventoFlurryE(name);
}
