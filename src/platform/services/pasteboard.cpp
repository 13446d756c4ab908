#include "platform/services/pasteboard.h"

#include <map>
#include <mutex>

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
    return it->second;
}

void Pasteboard::setString(const std::string& name, std::optional<std::string> text) {
    std::lock_guard lock(gMutex);
    if (text) {
        boards()[name] = std::move(*text);
    } else {
        boards().erase(name);
    }
}

}  // namespace platform
