#include "platform/device/device_identifier.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/random.h>

#include "platform/core/log.h"
#include "platform/storage/keychain.h"

namespace platform {

namespace {

// Fills `bytes` from the kernel's random source; there is no sound identifier without it.
void secureRandomBytes(unsigned char* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = getrandom(bytes + done, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            logLine("device: the system random source failed");
            std::abort();
        }
        done += static_cast<size_t>(n);
    }
}

bool isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

std::string makeRandomUuid() {
    std::array<unsigned char, 16> bytes{};
    secureRandomBytes(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string deviceIdentifier(Keychain& keychain) {
    // One maker at a time, so two threads asking at once get the same identifier.
    static auto* mutex = new std::mutex();
    // Identifiers that could not be stored, by keychain folder: they still hold for this run.
    static auto* unkept = new std::map<std::filesystem::path, std::string>();
    std::lock_guard lock(*mutex);
    if (auto stored = keychain.get(kDeviceIdentifierItem); stored && isUuidText(*stored)) return *stored;
    if (auto found = unkept->find(keychain.folder()); found != unkept->end()) return found->second;
    std::string identifier = makeRandomUuid();
    if (!keychain.set(kDeviceIdentifierItem, identifier)) {
        logLine("device: the device identifier could not be kept; it holds for this run only");
        (*unkept)[keychain.folder()] = identifier;
    }
    return identifier;
}

std::string deviceIdentifier() { return deviceIdentifier(Keychain::shared()); }

}  // namespace platform
