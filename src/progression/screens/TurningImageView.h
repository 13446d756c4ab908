// TurningImageView: an image view that can be turned about its centre and scaled, as the
// bonus-round wheel and its congratulations flare are. A change of turn and scale can be shown
// moving over a time on the main run loop's clock; like a transform animation, it goes in a
// straight line from the old transform matrix to the new one (turn and scale only, so every
// matrix on the way is again a turn and a scale).
// Main thread only.
// Depends on: platform ui, platform core (clock, run loop).
#pragma once
#include <functional>

#include "platform/ui/image_view.h"

class TurningImageView : public platform::ImageView {
public:
    explicit TurningImageView(platform::Rect frame = {});
    const char* typeName() const override { return "TurningImageView"; }

    // Sets the transform at once (ends a running change).
    void setTransform(float radians, float scale = 1);
    // Moves to the transform over `seconds`; `completion` runs on the main run loop at the end.
    void animateTransform(float radians, float scale, double seconds, std::function<void()> completion = {});
    float angle() const { return angulo_; }  // the model values (the end of a running change)
    float scale() const { return escala_; }
    // What is on screen now: turn and scale.
    void presentationTransform(float& radians, float& scale) const;

    void draw(platform::Canvas& canvas) const override;
    // The turning picture is drawn instead of the background.
    bool drawsOpaqueBounds() const override { return false; }

private:
    float angulo_ = 0, escala_ = 1;
    // A running change: the matrix [[p, -q], [q, p]] from (p0, q0) to the model's.
    float p0_ = 1, q0_ = 0;
    double inicio_ = 0, duracao_ = 0;
};
