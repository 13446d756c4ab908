/*
 * Draws an image turned and scaled about its centre, with timed changes between such transforms.
 * The setters only store a target, a starting point and a time span; each draw works out the
 * values for the current clock time from them.
 */
#include "progression/screens/TurningImageView.h"

#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_loader.h"

namespace {
const bool tipoRegistrado = [] {
    platform::registerLayoutViewType("TurningImageView", [] { return std::make_shared<TurningImageView>(); });
    return true;
}();
}  // namespace

TurningImageView::TurningImageView(platform::Rect frame) : ImageView(frame) { (void)tipoRegistrado; }

void TurningImageView::setTransform(float radians, float scale) {
    angulo_ = radians;
    escala_ = scale;
    duracao_ = 0;
}

void TurningImageView::presentationTransform(float& radians, float& scale) const {
    const double agora = platform::Clock::shared().now();
    if (duracao_ <= 0 || agora >= inicio_ + duracao_) {
        radians = angulo_;
        scale = escala_;
        return;
    }
    // Blends scale times cosine and sine rather than the angle itself. Turning from 0 to 90
    // degrees at scale 1 passes 45 degrees at about 0.71 halfway.
    const float t = static_cast<float>((agora - inicio_) / duracao_);
    const float p1 = escala_ * std::cos(angulo_), q1 = escala_ * std::sin(angulo_);
    const float p = p0_ + (p1 - p0_) * t, q = q0_ + (q1 - q0_) * t;
    radians = std::atan2(q, p);
    scale = std::hypot(p, q);
}

void TurningImageView::animateTransform(float radians, float scale, double seconds, std::function<void()> completion) {
    float a, s;
    // Read before the fields change, so a new animation starts from what is on screen, even midway
    // through another.
    presentationTransform(a, s);
    p0_ = s * std::cos(a);
    q0_ = s * std::sin(a);
    angulo_ = radians;
    escala_ = scale;
    inicio_ = platform::Clock::shared().now();
    duracao_ = seconds;
    // Still runs after the full time if another transform replaces this one.
    if (completion) platform::RunLoop::main().after(seconds, std::move(completion));
}

void TurningImageView::draw(platform::Canvas& canvas) const {
    float a, s;
    presentationTransform(a, s);
    const platform::Rect b = bounds();
    const float w = b.size.width * s, h = b.size.height * s;
    canvas.save();
    canvas.translate(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
    canvas.rotate(a);
    if (picture()) {
        canvas.drawPicture(picture(), {-w / 2, -h / 2, w, h});
    } else if (!imageName().empty()) {
        canvas.drawImage(imageName(), {-w / 2, -h / 2, w, h});
    }
    canvas.restore();
}
