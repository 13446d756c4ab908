// Gesture recognizers: the base state machine, tap and pan.
#include "platform/ui/gesture_recognizer.h"

#include "platform/ui/view.h"

namespace platform {

// Touch handlers compare finger positions with a movement limit and move the state through
// setState(), which also runs the actions. A tap stays Possible until it ends or fails, while a
// pan passes through Began and Changed as its finger moves. The pan holds on to one finger until
// reset() releases it.
GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::addAction(Action action) {
    if (action) actions_.push_back(std::move(action));
}

// Averages the touches: (10, 20) and (30, 40) give (20, 30). With no touches the result is (0, 0),
// which also avoids dividing by zero.
Point GestureRecognizer::locationIn(const View* target) const {
    if (touches_.empty()) return {};
    Point sum;
    for (const Touch* t : touches_) sum = sum + t->locationIn(target);
    float n = static_cast<float>(touches_.size());
    return {sum.x / n, sum.y / n};
}

void GestureRecognizer::setState(State state) {
    State before = state_;
    state_ = state;
    // Cancelled is reported only if the gesture had begun, so actions that saw a start also hear
    // of its end. Failed runs nothing.
    bool fires = state == State::Began || state == State::Changed || state == State::Ended ||
                 (state == State::Cancelled && (before == State::Began || before == State::Changed));
    if (!fires) return;
    auto actions = actions_;  // an action may add or remove actions
    for (auto& action : actions) action(*this);
}

// --- tap --------------------------------------------------------------------------------------

void TapGestureRecognizer::touchesBegan(const TouchList& touches, const TouchEvent&) {
    // A second finger rules out a tap.
    if (trackedTouches().size() > 1) setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches, const TouchEvent&) {
    // Failing here is lasting: a finger that strays and comes back is turned away by the state
    // check in touchesEnded().
    for (const Touch* t : touches)
        if (distance(t->windowLocation, t->startWindowLocation) > allowedMovement) setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches, const TouchEvent&) {
    if (state() != State::Possible) return;
    // The lift position is checked too, as it may differ from the last move. A distance of exactly
    // allowedMovement still passes.
    for (const Touch* t : touches)
        if (distance(t->windowLocation, t->startWindowLocation) > allowedMovement) {
            setState(State::Failed);
            return;
        }
    setState(State::Ended);
}

void TapGestureRecognizer::touchesCancelled(const TouchList&, const TouchEvent&) {
    if (state() == State::Possible) setState(State::Failed);
}

// --- pan --------------------------------------------------------------------------------------

Point PanGestureRecognizer::translationIn(const View* target) const {
    // Views are not scaled, so a movement is the same in every coordinate system.
    return currentWindow_ - origin_;
}

namespace {
const Touch* findFinger(const TouchList& touches, const Touch* finger) {
    for (const Touch* t : touches)
        if (t == finger) return t;
    return nullptr;
}
}  // namespace

void PanGestureRecognizer::touchesBegan(const TouchList& touches, const TouchEvent&) {
    // Further fingers are ignored while one is held.
    if (finger_ || touches.empty()) return;
    finger_ = touches.front();
    origin_ = currentWindow_ = finger_->windowLocation;
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches, const TouchEvent&) {
    const Touch* finger = findFinger(touches, finger_);
    if (!finger) return;
    currentWindow_ = finger->windowLocation;
    if (state() == State::Possible) {
        // The origin stays put when the pan begins, so the first translation includes the
        // threshold. With a minimum of 10, a finger down at x 100 does nothing at 108 and begins
        // at 112 with a translation of 12.
        if (distance(currentWindow_, origin_) > minimumDistance) setState(State::Began);
    } else if (state() == State::Began || state() == State::Changed) {
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches, const TouchEvent&) {
    const Touch* finger = findFinger(touches, finger_);
    if (!finger) return;
    // Stored before the state changes, so actions run for Ended read the final translation.
    currentWindow_ = finger->windowLocation;
    if (state() == State::Began || state() == State::Changed) setState(State::Ended);
    else if (state() == State::Possible) setState(State::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchList& touches, const TouchEvent&) {
    // Cancelling some other finger leaves the pan running.
    if (!findFinger(touches, finger_)) return;
    if (state() == State::Began || state() == State::Changed) setState(State::Cancelled);
    else if (state() == State::Possible) setState(State::Failed);
}

void PanGestureRecognizer::reset() { finger_ = nullptr; }

}  // namespace platform
