// The keychain file: {"version": 1, "items": {"<name>": "<value as lower-case hex>", ...}}.
#include "platform/storage/keychain.h"

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/hex_digit.h"
#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"

namespace platform {

namespace {

using Items = std::map<std::string, std::string>;

// One lock for every instance: two instances over the same folder must not interleave.
std::mutex& fileMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigitValue(hex[i]), lo = hexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Parses the file's text; nothing when it is not a keychain file.
std::optional<Items> parseItems(const std::string& text) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return std::nullopt;
    auto items = doc.find("items");
    if (items == doc.end() || !items->is_object()) return std::nullopt;
    Items result;
    for (const auto& [name, value] : items->items()) {
        if (!value.is_string()) return std::nullopt;
        auto bytes = fromHex(value.get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        result.emplace(name, std::move(*bytes));
    }
    return result;
}

// The text each keychain file held when it was last read, and its items: a file read again and
// again unchanged (the progress file's secret at every save) is parsed once.
std::map<std::filesystem::path, std::pair<std::string, Items>>& lastRead() {
    static auto* files = new std::map<std::filesystem::path, std::pair<std::string, Items>>();
    return *files;
}

// Reads the items; nothing when something is there that cannot be read (so it must not be
// overwritten). A missing file is an empty keychain; a file that was read and does not parse
// is moved aside. Called under fileMutex.
std::optional<Items> loadItems(const std::filesystem::path& file) {
    ReadFailure failure = ReadFailure::none;
    auto text = readWholeFile(file, &failure);
    if (!text) {
        lastRead().erase(file);
        if (failure == ReadFailure::missing) return Items{};
        logf("keychain: cannot read %s", file.c_str());
        return std::nullopt;
    }
    if (auto known = lastRead().find(file); known != lastRead().end() && known->second.first == *text) {
        return known->second.second;
    }
    if (auto items = parseItems(*text)) {
        lastRead()[file] = {std::move(*text), *items};
        return items;
    }
    lastRead().erase(file);
    // Moved out of the way so that the next write does not destroy it; when it cannot be moved,
    // it reads as empty and nothing is ever written over it.
    if (!moveDamagedFileAside(file, "keychain")) return std::nullopt;
    return Items{};
}

bool storeItems(const std::filesystem::path& folder, const std::filesystem::path& file, const Items& items) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        logf("keychain: cannot make the folder %s", folder.c_str());
        return false;
    }
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    if (ec) {
        logf("keychain: cannot make %s private: %s", folder.c_str(), ec.message().c_str());
        return false;
    }
    nlohmann::json entries = nlohmann::json::object();
    for (const auto& [name, value] : items) entries[name] = toHex(value);
    std::string text;
    try {
        text = nlohmann::json{{"version", 1}, {"items", std::move(entries)}}.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        logLine("keychain: an item name is not valid UTF-8; nothing stored");
        return false;
    }
    return writeFileAtomically(file, text, 0600);
}

}  // namespace

Keychain::Keychain(std::filesystem::path folder) : folder_(std::move(folder)) {}

Keychain& Keychain::shared() {
    static auto* mutex = new std::mutex();
    static auto* keychains = new std::map<std::filesystem::path, std::unique_ptr<Keychain>>();
    std::filesystem::path folder = Profile::shared().keychainFolder();
    std::lock_guard lock(*mutex);
    auto& slot = (*keychains)[folder];
    if (!slot) slot = std::make_unique<Keychain>(folder);
    return *slot;
}

std::optional<std::string> Keychain::get(const std::string& name) const {
    std::lock_guard lock(fileMutex());
    auto items = loadItems(file());
    if (!items) return std::nullopt;
    auto found = items->find(name);
    if (found == items->end()) return std::nullopt;
    return found->second;
}

bool Keychain::set(const std::string& name, std::string_view value) {
    if (name.empty()) {
        logLine("keychain: an item needs a name; nothing stored");
        return false;
    }
    std::lock_guard lock(fileMutex());
    auto items = loadItems(file());
    if (!items) {
        logf("keychain: item %s not stored", name.c_str());
        return false;
    }
    (*items)[name] = std::string(value);
    if (storeItems(folder_, file(), *items)) return true;
    logf("keychain: item %s not stored", name.c_str());
    return false;
}

bool Keychain::remove(const std::string& name) {
    std::lock_guard lock(fileMutex());
    auto items = loadItems(file());
    if (!items) return false;
    if (items->erase(name) == 0) return true;
    if (storeItems(folder_, file(), *items)) return true;
    logf("keychain: item %s not removed", name.c_str());
    return false;
}

bool Keychain::removeAll() {
    std::lock_guard lock(fileMutex());
    auto items = loadItems(file());
    if (!items) return false;
    if (items->empty()) return true;
    return storeItems(folder_, file(), Items{});
}

std::vector<std::string> Keychain::names() const {
    std::lock_guard lock(fileMutex());
    std::vector<std::string> result;
    if (auto items = loadItems(file()))
        for (const auto& entry : *items) result.push_back(entry.first);
    return result;
}

}  // namespace platform
