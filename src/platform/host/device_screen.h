// The screen the user interface lays itself out on, taken from the device profile: the play
// area in landscape points, the pixels per point and the idiom. Both hosts size their GL
// surface from it (points x scale).
#pragma once
#include <string>

#include "platform/device/device_profile.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

ScreenMetrics screenMetricsFor(const DeviceProfile& device);

// The bundle image shown the moment the game starts on `device`, before anything is loaded:
// "Default", "Default-568h" on a four-inch phone, "Default-Landscape~ipad" on a pad.
std::string launchImageFor(const DeviceProfile& device);

// The surface size in whole pixels for `metrics`.
inline int pixelWidthOf(const ScreenMetrics& metrics) { return static_cast<int>(metrics.size.width * metrics.scale + 0.5f); }
inline int pixelHeightOf(const ScreenMetrics& metrics) { return static_cast<int>(metrics.size.height * metrics.scale + 0.5f); }

}  // namespace platform
