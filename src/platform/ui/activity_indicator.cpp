// ActivityIndicator: starting, stopping and the spokes.
#include "platform/ui/activity_indicator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/clock.h"
#include "platform/ui/canvas.h"

namespace platform {

// The wheel starts hidden even when hidesWhenStopped is cleared afterwards; startAnimating shows
// it.
ActivityIndicator::ActivityIndicator(Rect frame) : View(frame) {
    userInteractionEnabled = false;
    setHidden(true);
}

void ActivityIndicator::startAnimating() {
    // A second start while turning keeps the first start time, so the wheel does not jump back to
    // step 0.
    if (!animating_) startedAt_ = Clock::shared().now();
    animating_ = true;
    setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped) setHidden(true);
}

void ActivityIndicator::draw(Canvas& canvas) const {
    View::draw(canvas);
    Rect box = bounds();
    float radius = std::min(box.size.width, box.size.height) / 2;
    if (radius <= 0) return;
    // Half a second after the start gives floor(0.5 * 12) % 12 = 6; a stopped wheel left visible
    // rests at step 0.
    int step = animating_ ? static_cast<int>(std::floor((Clock::shared().now() - startedAt_) * 12)) % 12 : 0;
    float spokeLength = radius * 0.45f, spokeWidth = std::max(1.f, radius * 0.16f);
    canvas.save();
    canvas.translate(box.midX(), box.midY());
    for (int i = 0; i < 12; ++i) {
        // The leading spoke is solid, the ones behind it fade.
        int age = ((step - i) % 12 + 12) % 12;
        // Each spoke turns from the centred canvas; without this save and its restore the angles
        // would add up.
        canvas.save();
        canvas.rotate(static_cast<float>(i) * std::numbers::pi_v<float> / 6);
        // Age 11, the faintest, keeps 1 - 11/14, about 0.21 of the colour's own alpha.
        canvas.fillRect({-spokeWidth / 2, -radius, spokeWidth, spokeLength}, color.withAlpha(color.a * (1.f - age / 14.f)));
        canvas.restore();
    }
    canvas.restore();
}

}  // namespace platform
