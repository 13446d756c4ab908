#include "progression/ProgressionHook.h"

#include <utility>

#include "app/util/SharedHook.h"

void ProgressionHook::set(ProgressionHook state) { setHook(std::move(state)); }

std::shared_ptr<const ProgressionHook> ProgressionHook::current() { return readHook<ProgressionHook>(); }

bool ProgressionHook::multiplayerAvailable() {
    const auto s = current();
    return s->isMultiplayerModeAvailable ? s->isMultiplayerModeAvailable() : false;
}

void ProgressionHook::event(const std::string& name) {
    const auto s = current();
    if (s->eventoFlurryE) s->eventoFlurryE(name);
}
