/*
 * Derives layout metrics and the launch image name from a device profile, branching on pad or
 * phone.
 */
#include "platform/host/device_screen.h"

namespace platform {

ScreenMetrics screenMetricsFor(const DeviceProfile& device) {
    ScreenMetrics metrics;
    metrics.idiom = device.isPad() ? Idiom::Pad : Idiom::Phone;
    metrics.size = {device.landscapePoints.width, device.landscapePoints.height};
    metrics.scale = device.scale > 0 ? device.scale : 1;
    return metrics;
}

std::string launchImageFor(const DeviceProfile& device) {
    if (device.isPad()) return "Default-Landscape~ipad";
    // The limit is inclusive: 568 points gives Default-568h, 567 gives Default.
    return device.landscapePoints.width >= 568 ? "Default-568h" : "Default";
}

}  // namespace platform
