// Gesture recognizers watch the touches of the view they are attached to (and of its
// subviews) before the view under the finger gets them. A recognizer that recognises its
// gesture runs its actions and, unless told otherwise, takes the finger from that view, which
// is then told its touches were cancelled. Every recognizer on the way sees every touch; none
// blocks another.
//
// Subclasses follow the touches through the touches* methods and move `state`.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/touch.h"

namespace platform {

class View;

class GestureRecognizer {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer() = default;

    void addAction(Action action);
    View* view() const { return view_; }
    State state() const { return state_; }
    bool enabled = true;
    bool cancelsTouchesInView = true;

    // Centre of the touches being followed, in `target`'s coordinates (window when null).
    Point locationIn(const View* target) const;
    const TouchList& trackedTouches() const { return touches_; }

    virtual void touchesBegan(const TouchList& touches, const TouchEvent& event) {}
    virtual void touchesMoved(const TouchList& touches, const TouchEvent& event) {}
    virtual void touchesEnded(const TouchList& touches, const TouchEvent& event) {}
    virtual void touchesCancelled(const TouchList& touches, const TouchEvent& event) {}
    // Back to Possible once every finger it followed has lifted.
    virtual void reset() {}

protected:
    // Moves the state; Began, Changed, Ended (and Cancelled after Began) run the actions.
    void setState(State state);

private:
    friend class View;
    friend class Window;
    View* view_ = nullptr;
    State state_ = State::Possible;
    std::vector<Action> actions_;
    TouchList touches_;
    bool tookTouches_ = false;
};

// A single short tap: recognised when the finger lifts within 10 points of where it went down.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    float allowedMovement = 10;

    void touchesBegan(const TouchList& touches, const TouchEvent& event) override;
    void touchesMoved(const TouchList& touches, const TouchEvent& event) override;
    void touchesEnded(const TouchList& touches, const TouchEvent& event) override;
    void touchesCancelled(const TouchList& touches, const TouchEvent& event) override;
};

// A drag: begins once the finger has moved more than `minimumDistance` points, then reports
// each move until the finger lifts.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    float minimumDistance = 10;

    // Movement since the finger went down, in `target`'s coordinates scale (window when null).
    Point translationIn(const View* target) const;

    void touchesBegan(const TouchList& touches, const TouchEvent& event) override;
    void touchesMoved(const TouchList& touches, const TouchEvent& event) override;
    void touchesEnded(const TouchList& touches, const TouchEvent& event) override;
    void touchesCancelled(const TouchList& touches, const TouchEvent& event) override;
    void reset() override;

private:
    const Touch* finger_ = nullptr;  // the finger followed
    Point origin_;                   // window coordinates
    Point currentWindow_;
};

}  // namespace platform
