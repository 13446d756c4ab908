/*
 * Builds device profiles from fixed values for each device kind plus values taken from the host:
 * the country from the locale variables, the time zone from the environment or the system's files.
 * The host lookups go from one source to the next and end in a fixed fallback, so a profile gets a
 * country and a zone even on a bare system. One profile for the whole process sits in a slot,
 * filled by the first current() or setCurrent().
 */
#include "platform/device/device_profile.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/utsname.h>

#include "platform/core/bundle.h"

#ifndef VANTORO_VERSION
#define VANTORO_VERSION "0.0.0"
#endif

namespace platform {

namespace {

// The slot is returned by reference so that its users can fill it. The profile is never deleted,
// so it can still be read while statics are destroyed at exit.
DeviceProfile*& currentSlot() {
    static DeviceProfile* profile = nullptr;
    return profile;
}

// "pt_BR.UTF-8" or "en_US@euro" -> "BR", "US"; nothing for "C", "POSIX", "C.UTF-8".
std::optional<std::string> countryOfLocale(const char* locale) {
    if (!locale) return std::nullopt;
    std::string_view text(locale);
    size_t underscore = text.find('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(underscore + 1);
    // Without a suffix the search gives npos, and substr then keeps the whole rest.
    rest = rest.substr(0, rest.find_first_of(".@"));
    // Regions that are not two letters are refused, as in "es_419". The casts matter: isalpha is
    // undefined for negative char values.
    if (rest.size() != 2 || !std::isalpha(static_cast<unsigned char>(rest[0])) ||
        !std::isalpha(static_cast<unsigned char>(rest[1])))
        return std::nullopt;
    std::string code;
    for (char c : rest) code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return code;
}

// The zone name inside a path such as /usr/share/zoneinfo/Europe/Lisbon.
std::optional<std::string> zoneOfPath(const std::string& path) {
    size_t at = path.find("zoneinfo/");
    if (at == std::string::npos) return std::nullopt;
    // 9 is the length of "zoneinfo/". In "/usr/share/zoneinfo/Europe/Lisbon" the match is at 11,
    // so the zone starts at 20.
    std::string zone = path.substr(at + 9);
    if (zone.empty()) return std::nullopt;
    return zone;
}

std::string trim(std::string text) {
    const char* space = " \t\r\n";
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

}  // namespace

std::string hostCountryCode() {
    // LC_ALL comes first, but a value without a country falls through: LC_ALL=C with
    // LANG=pt_BR.UTF-8 gives "BR".
    for (const char* variable : {"LC_ALL", "LANG"})
        if (auto code = countryOfLocale(std::getenv(variable))) return *code;
    return "US";
}

std::string hostTimeZone() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        // The optional leading colon is dropped. An absolute path counts only if it names a zone
        // under zoneinfo/, otherwise the system files decide; other text is returned as it stands.
        std::string zone = tz[0] == ':' ? tz + 1 : tz;
        if (!zone.empty() && zone[0] == '/') {
            if (auto named = zoneOfPath(zone)) return *named;
        } else if (!zone.empty()) {
            return zone;
        }
    }
    if (std::ifstream file("/etc/timezone"); file) {
        std::string line;
        std::getline(file, line);
        if (line = trim(line); !line.empty()) return line;
    }
    std::error_code ec;
    auto target = std::filesystem::read_symlink("/etc/localtime", ec);
    // When /etc/localtime is missing or not a symbolic link, the error code is set instead of an
    // exception thrown, and UTC follows.
    if (!ec)
        if (auto zone = zoneOfPath(target.string())) return *zone;
    return "UTC";
}

DeviceProfile DeviceProfile::make(DeviceKind kind) {
    DeviceProfile p;
    p.kind = kind;
    switch (kind) {
        case DeviceKind::Phone:
            p.idiom = DeviceIdiom::Phone;
            p.landscapePoints = {480, 320};
            p.scale = 2;
            p.name = "phone";
            p.model = "Phone";
            break;
        case DeviceKind::Phone4:
            // Apart from its kind, this differs from Phone only in width and name.
            p.idiom = DeviceIdiom::Phone;
            p.landscapePoints = {568, 320};
            p.scale = 2;
            p.name = "phone4";
            p.model = "Phone";
            break;
        case DeviceKind::Pad:
            p.idiom = DeviceIdiom::Pad;
            p.landscapePoints = {1024, 768};
            p.scale = 1;
            p.name = "pad";
            p.model = "Pad";
            break;
    }
    p.systemVersion = "6.1";
    p.bundleIdentifier = Bundle::main().bundleIdentifier;
    p.shortVersion = VANTORO_VERSION;
    p.buildVersion = VANTORO_VERSION;
    p.countryCode = hostCountryCode();
    p.timeZone = hostTimeZone();
    return p;
}

std::string hostSystemBuild() {
    utsname host{};
    if (uname(&host) != 0) return {};
    return host.release;
}

// The match is exact, including case. These names repeat the ones make() sets, so the two must
// change together.
std::optional<DeviceProfile> DeviceProfile::named(std::string_view name) {
    if (name == "phone") return make(DeviceKind::Phone);
    if (name == "phone4") return make(DeviceKind::Phone4);
    if (name == "pad") return make(DeviceKind::Pad);
    return std::nullopt;
}

const DeviceProfile& DeviceProfile::current() {
    DeviceProfile*& slot = currentSlot();
    // The host is consulted once here; later changes to the environment do not reach the stored
    // profile.
    if (!slot) slot = new DeviceProfile(make(DeviceKind::Phone));
    return *slot;
}

void DeviceProfile::setCurrent(const DeviceProfile& profile) {
    DeviceProfile*& slot = currentSlot();
    if (!slot) slot = new DeviceProfile(profile);
    else *slot = profile;
}

}  // namespace platform
