// The device the game believes it runs on: chosen with --device phone|phone4|pad. Screen size
// in points and scale, idiom, model name, system and application versions, bundle id, and the
// country and time zone of the host. One current profile for the whole program, installed at
// start-up before other threads run.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class DeviceKind { Phone, Phone4, Pad };
enum class DeviceIdiom { Phone, Pad };

struct ScreenSize {
    float width = 0;
    float height = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct DeviceProfile {
    DeviceKind kind = DeviceKind::Phone;
    DeviceIdiom idiom = DeviceIdiom::Phone;
    // The play area as the game is held, landscape: 480x320, 568x320 or 1024x768 points.
    ScreenSize landscapePoints;
    float scale = 1;                  // pixels per point: 2 on the retina phones
    std::string name;                 // "phone", "phone4", "pad" as given to --device
    std::string model;                // "Phone" or "Pad"
    std::string systemVersion;        // e.g. "6.1"
    std::string bundleIdentifier;     // "com.kivora.vantoro"
    std::string shortVersion;         // the marketing version, e.g. "1.0.0"
    std::string buildVersion;         // the build number text
    std::string countryCode;          // two upper-case letters, e.g. "US"
    std::string timeZone;             // IANA name, e.g. "Europe/Lisbon"

    // The main screen's bounds as the phone reports them: portrait, the long side as height
    // (320x480, 320x568, 768x1024).
    ScreenSize screenBounds() const { return {landscapePoints.height, landscapePoints.width}; }
    // The play area in pixels.
    ScreenSize landscapePixels() const { return {landscapePoints.width * scale, landscapePoints.height * scale}; }
    bool isPad() const { return idiom == DeviceIdiom::Pad; }

    // The profile for a --device name ("phone", "phone4", "pad"); nothing for other names.
    static std::optional<DeviceProfile> named(std::string_view name);
    static DeviceProfile make(DeviceKind kind);

    // The current device; a phone until one is installed.
    static const DeviceProfile& current();
    static void setCurrent(const DeviceProfile& profile);
};

// The host's country as two upper-case letters, from LC_ALL or LANG ("pt_BR.UTF-8" gives
// "BR"); "US" when neither names one.
std::string hostCountryCode();
// The host's time zone name: $TZ, else /etc/timezone, else the zone /etc/localtime links
// to, else "UTC".
std::string hostTimeZone();
// The host system's build text (the kernel's release, e.g. "6.1.0-18-amd64"); empty when the
// system does not say.
std::string hostSystemBuild();

}  // namespace platform
