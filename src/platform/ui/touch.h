// Fingers on the screen. The window turns the host's pointer and touch input into Touch
// objects that live from the finger going down to it lifting (or being cancelled), and hands
// them to the view under the finger and to the gesture recognizers above it.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"

namespace platform {

class View;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    int id = 0;                  // the host's finger id
    TouchPhase phase = TouchPhase::Began;
    double timestamp = 0;        // seconds, the shared clock
    Point windowLocation;        // points, window coordinates
    Point previousWindowLocation;
    Point startWindowLocation;
    std::shared_ptr<View> view;  // the view hit when the finger went down; kept alive while the finger is down

    // Location in `target`'s coordinates (window coordinates when `target` is null).
    Point locationIn(const View* target) const;

private:
    friend class Window;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;  // innermost view's first
    bool deliveredToView_ = true;  // false once a recognizer took the finger from the view
};

using TouchList = std::vector<Touch*>;

struct TouchEvent {
    TouchList allTouches;  // every finger down at the moment of the event
    double timestamp = 0;
};

}  // namespace platform
