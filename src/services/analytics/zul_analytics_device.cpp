/*
 * Gathers the device and application attributes for a batch header from the device profile, the
 * environment and the Linux host. currentDeviceAttributes ties the helpers together: the machine
 * name and address digest are worked out once per process, while free memory, language and time
 * zone are read again on each call. Missing host data leads to a fallback value rather than an
 * error.
 */
#include "services/analytics/zul_analytics_device.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/device/device_profile.h"

namespace zul_analytics {

namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: passing a negative char to tolower is undefined
    // behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string hostMachine() {
    utsname name{};
    if (uname(&name) != 0) return "";
    return name.machine;
}

std::int64_t freeMemory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot supply. The fallback equals the default of
    // DeviceAttributes::freeMemory.
    if (pages <= 0 || size <= 0) return 2147483647;
    // Widened before multiplying, so the product does not overflow where long has 32 bits: 1000000
    // pages of 4096 bytes is 4096000000.
    return static_cast<std::int64_t>(pages) * size;
}

bool isRealAddress(const std::string& address) {
    // Six hex pairs and five colons make 17 characters; empty and longer link addresses are turned
    // away.
    if (address.size() != 17) return false;
    return address != "00:00:00:00:00:00";
}

}  // namespace

std::string applicationVersionText(const std::string& shortVersion, const std::string& buildVersion) {
    // "1.2" with build "345" gives "1.2 (345)"; with build "1.2" or none it stays "1.2".
    if (!buildVersion.empty() && buildVersion != shortVersion) return shortVersion + " (" + buildVersion + ")";
    return shortVersion;
}

std::string hardwareAddressDigest() {
    std::string found;
    std::error_code error;
    std::vector<std::filesystem::path> interfaces;
    // The error code makes a folder that cannot be opened an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error)) {
        interfaces.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting by path makes the same interface win on every run
    // while the set of interfaces stays the same.
    std::sort(interfaces.begin(), interfaces.end());
    for (const auto& folder : interfaces) {
        // The loopback interface does not identify a device.
        if (folder.filename() == "lo") continue;
        std::ifstream in(folder / "address");
        std::string address;
        // Reading with >> drops the line end, which would otherwise change both the length check
        // and the digest.
        if (in >> address && isRealAddress(lower(address))) {
            found = lower(address);
            break;
        }
    }
    // With no address found this digests the empty text, so the field still has 40 hex digits but
    // is the same on all such hosts.
    return platform::hexEncode(platform::sha1(found));
}

std::string preferredLanguageCode() {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string text = value;
        // Keeps what stands before the region, encoding or next list entry: "pt_BR.UTF-8" gives
        // "pt", and "de:en" gives "de".
        text = text.substr(0, text.find_first_of(":_.@"));
        // "C.UTF-8" has been cut to "C" by now and is skipped, so the next variable gets its turn.
        if (text.size() >= 2 && text != "C" && text != "POSIX") return lower(text);
    }
    return "en";
}

std::string languageDisplayName(const std::string& code) {
    // Tables and host values are never destroyed: the client's queues may read them while the
    // program ends.
    static const auto& kNames = *new std::map<std::string, std::string>{
        {"ar", "Arabic"},  {"cs", "Czech"},    {"da", "Danish"},     {"de", "German"},   {"el", "Greek"},
        {"en", "English"}, {"es", "Spanish"},  {"fi", "Finnish"},    {"fr", "French"},   {"he", "Hebrew"},
        {"hi", "Hindi"},   {"hu", "Hungarian"}, {"id", "Indonesian"}, {"it", "Italian"}, {"ja", "Japanese"},
        {"ko", "Korean"},  {"nb", "Norwegian Bokmål"}, {"nl", "Dutch"}, {"pl", "Polish"}, {"pt", "Portuguese"},
        {"ro", "Romanian"}, {"ru", "Russian"}, {"sv", "Swedish"},    {"th", "Thai"},     {"tr", "Turkish"},
        {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"zh", "Chinese"}};
    // Only the lookup ignores case; an unknown code comes back exactly as it was given.
    auto it = kNames.find(lower(code));
    return it == kNames.end() ? code : it->second;
}

std::string countryDisplayName(const std::string& code) {
    static const auto& kNames = *new std::map<std::string, std::string>{
        {"AR", "Argentina"}, {"AT", "Austria"},  {"AU", "Australia"}, {"BE", "Belgium"},   {"BR", "Brazil"},
        {"CA", "Canada"},    {"CH", "Switzerland"}, {"CL", "Chile"},  {"CN", "China"},     {"CO", "Colombia"},
        {"CZ", "Czechia"},   {"DE", "Germany"},  {"DK", "Denmark"},   {"ES", "Spain"},     {"FI", "Finland"},
        {"FR", "France"},    {"GB", "United Kingdom"}, {"GR", "Greece"}, {"IE", "Ireland"}, {"IL", "Israel"},
        {"IN", "India"},     {"IT", "Italy"},    {"JP", "Japan"},     {"KR", "South Korea"}, {"MX", "Mexico"},
        {"NL", "Netherlands"}, {"NO", "Norway"}, {"NZ", "New Zealand"}, {"PL", "Poland"}, {"PT", "Portugal"},
        {"RU", "Russia"},    {"SE", "Sweden"},   {"TR", "Turkey"},    {"UA", "Ukraine"},   {"US", "United States"}};
    // Unlike the language lookup this one is case-sensitive: "BR" gives "Brazil", but "br" comes
    // back as "br".
    auto it = kNames.find(code);
    return it == kNames.end() ? code : it->second;
}

DeviceAttributes currentDeviceAttributes(const std::string& installId, const std::string& appKey) {
    // Initialised on the first call, once even if several threads arrive together. A later change
    // of network interfaces is not seen until the next run.
    static const std::string& machine = *new std::string(hostMachine());
    static const std::string& wmac = *new std::string(hardwareAddressDigest());
    const platform::DeviceProfile& device = platform::DeviceProfile::current();
    // adid is not filled in here, so headerRecord leaves that key out unless the caller sets it.
    DeviceAttributes a;
    a.installId = installId;
    a.appKey = appKey;
    a.appVersion = applicationVersionText(device.shortVersion, device.buildVersion);
    a.model = device.model;
    a.osVersion = device.systemVersion;
    a.machine = machine;
    a.freeMemory = freeMemory();
    a.language = languageDisplayName(preferredLanguageCode());
    a.country = countryDisplayName(device.countryCode);
    a.countryCode = device.countryCode;
    // The offset is the one in force at this moment, so it can differ between batches when
    // daylight saving changes.
    a.timeZoneOffset = platform::localDateParts(platform::calendarNow(), device.timeZone).utcOffsetSeconds;
    a.wmac = wmac;
    return a;
}

}  // namespace zul_analytics
