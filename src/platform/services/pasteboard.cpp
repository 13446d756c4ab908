/*
 * Keeps texts by name in one in-memory map, with a mutex held through each read and write.
 */
#include "platform/services/pasteboard.h"

#include <map>
#include <mutex>

#include <SDL.h>

namespace platform {

namespace {
std::mutex gMutex;
std::map<std::string, std::string>& boards() {
    static auto* held = new std::map<std::string, std::string>();
    return *held;
}
}  // namespace

std::optional<std::string> Pasteboard::string(const std::string& name) {
    std::lock_guard lock(gMutex);
    auto it = boards().find(name);
    if (it == boards().end()) return std::nullopt;
    // The copy is made before the lock is released.
    return it->second;
}

void Pasteboard::setString(const std::string& name, std::optional<std::string> text) {
    std::lock_guard lock(gMutex);
    if (text) {
        // The desktop's clipboard needs SDL's video, which only a window starts.
        if (name == kGeneral && SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetClipboardText(text->c_str());
        // Moved only now, since the clipboard call above still reads the text.
        boards()[name] = std::move(*text);
    } else {
        // Clearing the general pasteboard leaves the desktop's clipboard as it was.
        boards().erase(name);
    }
}

}  // namespace platform
