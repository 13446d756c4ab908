// Screen metrics and the choice of layout file variant.
#include "platform/ui/screen_metrics.h"

#include "platform/core/bundle.h"

namespace platform {

namespace {
// Holds one process-wide set of screen metrics, built with its defaults on first use and replaced
// whole by setCurrent, and derives from it which layout file a screen class gets.
ScreenMetrics& currentMetrics() {
    static ScreenMetrics metrics;
    return metrics;
}
}  // namespace

bool ScreenMetrics::isFourInchPhone() const {
    // Taking the longer side makes 320 x 568 and 568 x 320 both match.
    return idiom == Idiom::Phone && std::max(size.width, size.height) == 568.f;
}

const ScreenMetrics& ScreenMetrics::current() { return currentMetrics(); }
void ScreenMetrics::setCurrent(const ScreenMetrics& metrics) { currentMetrics() = metrics; }

std::string layoutFileName(const std::string& screenClass, const ScreenMetrics& metrics) {
    if (metrics.idiom == Idiom::Pad) return screenClass + "iPad.json";
    if (metrics.isFourInchPhone()) return screenClass + "Iphone5.json";
    return screenClass + ".json";
}

std::optional<std::filesystem::path> findLayoutFile(const std::string& screenClass) {
    const Bundle& bundle = Bundle::main();
    // On a pad, class Menu is looked up as MenuiPad.json and then as Menu.json.
    if (auto variant = bundle.pathForResource(layoutFileName(screenClass, ScreenMetrics::current()))) return variant;
    return bundle.pathForResource(screenClass, "json");
}

}  // namespace platform
