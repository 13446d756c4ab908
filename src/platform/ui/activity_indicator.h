// A spinning activity wheel. It turns (twelve spokes, one step every 1/12 s on the shared clock)
// while animating and, by default, is hidden while stopped.
#pragma once
#include "platform/ui/view.h"

namespace platform {

class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(Rect frame = {});
    const char* typeName() const override { return "ActivityIndicator"; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped = true;
    Color color = Color::white();

    void draw(Canvas& canvas) const override;

private:
    bool animating_ = false;
    double startedAt_ = 0;
};

}  // namespace platform
