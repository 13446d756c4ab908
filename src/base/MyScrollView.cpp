/*
 * Lets buttons inside a scroll view still fire on a tap while the content is being dragged. An
 * observer records each finger's points when it goes down and moves, and keeps the buttons pressed
 * under it. When a finger lifts or is taken away, the observer fires where needed, lets go of the
 * buttons under it and prunes both lists. The finger records and the tracked buttons are shared by
 * all these steps, so the order in which a lift uses and then removes them matters.
 */
#include "base/MyScrollView.h"

#include <algorithm>
#include <cmath>

#include "base/Utils.h"
#include "platform/core/clock.h"

using platform::Button;
using platform::Point;
using platform::Touch;
using platform::TouchEvent;
using platform::TouchList;
using platform::TouchPhase;
using platform::View;

// --- ToucheInfo ------------------------------------------------------------------------------------

void ToucheInfo::addPoint(Point point, double now) {
    // 2. The tap rule, against the finger's first point.
    if (tap_ && !arrayOfPoints_.empty() && !verifyCollision(arrayOfPoints_.front().point, point, kTapRadius))
        tap_ = false;
    // 3.
    arrayOfPoints_.emplace_back(point, now);
    while (static_cast<int>(arrayOfPoints_.size()) > maxPoints) arrayOfPoints_.pop_front();
}

// The limit itself is outside: with a precision of 8, (0,0) and (5,6) are about 7.8 apart and
// match, while (0,0) and (0,8) do not.
bool ToucheInfo::verifyCollision(Point a, Point b, float precision) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy) < precision;
}

bool ToucheInfo::isEqual(float a, float b, float precision) { return a - precision <= b && b <= a + precision; }

// --- MyDragGestureRecognizer -------------------------------------------------------------------------

MyDragGestureRecognizer::MyDragGestureRecognizer(platform::ScrollView* view) : viewToCheckTouch_(view) {
    cancelsTouchesInView = false;
}

Point MyDragGestureRecognizer::visiblePoint(const Touch& touch) const {
    const Point inContent = touch.locationIn(viewToCheckTouch_);
    const Point offset = viewToCheckTouch_->contentOffset();
    // Taking the offset away cancels the scrolling: a still finger at content y 350 with offset
    // 300 is at 50, and after 20 more points of scroll it is 370 - 320, still 50.
    return {inContent.x - offset.x, inContent.y - offset.y};
}

bool MyDragGestureRecognizer::checkIfTouch(const Touch& touch, const View& view) {
    const Point p = touch.locationIn(&view);
    const platform::Size size = view.frame().size;
    // The edges do not count as inside, so a view without width or height contains no finger.
    return p.x > 0 && p.x < size.width && p.y > 0 && p.y < size.height;
}

bool MyDragGestureRecognizer::checkIfViewAndSuperViewsAreVisible(const View& view) { return view.isVisibleInTree(); }

// Walks the marked containers at most two parents deep. A clickable view must itself contain the
// finger before its buttons are tried, so a button part lying outside that view is not found; the
// parents' own bounds are not tested.
std::vector<std::shared_ptr<Button>> MyDragGestureRecognizer::buttonsPressedByTouch(const Touch& touch,
                                                                                    const View& view) const {
    std::vector<std::shared_ptr<Button>> found;
    auto collect = [&](const View& clickable) {
        for (const auto& sub : clickable.subviews())
            if (auto button = std::dynamic_pointer_cast<Button>(sub); button && checkIfTouch(touch, *button))
                found.push_back(button);
    };
    auto clickableUnder = [&](const View& v) {
        return dynamic_cast<const MyClickableView*>(&v) != nullptr && checkIfTouch(touch, v);
    };
    for (const auto& s : view.subviews()) {
        // 1.
        if (dynamic_cast<MyClickableViewParent*>(s.get())) {
            for (const auto& t : s->subviews()) {
                if (clickableUnder(*t)) {
                    collect(*t);
                } else if (dynamic_cast<MyClickableViewParent*>(t.get())) {
                    for (const auto& u : t->subviews())
                        if (clickableUnder(*u)) collect(*u);
                }
            }
        }
        // 2.
        if (clickableUnder(*s)) collect(*s);
    }
    return found;
}

void MyDragGestureRecognizer::touchesBegan(const TouchList& touches, const TouchEvent&) {
    const double now = platform::Clock::shared().now();
    for (const Touch* touch : touches) {
        // 1.
        ToucheInfo info;
        info.addPoint(visiblePoint(*touch), now);
        // Assigning replaces whatever record an earlier finger with the same id left behind.
        listaPontos_[touch->id] = info;
        // 2.
        for (const auto& button : buttonsPressedByTouch(*touch, *viewToCheckTouch_)) {
            if (!checkIfViewAndSuperViewsAreVisible(*button)) continue;
            button->beginTracking(*touch);
            // The list shares ownership, so a pressed button stays alive until it is untracked.
            buttonsBeingTracked_.push_back(button);
        }
    }
}

void MyDragGestureRecognizer::touchesMoved(const TouchList& touches, const TouchEvent&) {
    // Only fingers recorded at touchesBegan are followed; a move of any other is ignored.
    if (listaPontos_.empty()) return;
    const double now = platform::Clock::shared().now();
    for (const Touch* touch : touches)
        if (auto it = listaPontos_.find(touch->id); it != listaPontos_.end()) it->second.addPoint(visiblePoint(*touch), now);
}

void MyDragGestureRecognizer::touchesEnded(const TouchList& touches, const TouchEvent& event) {
    fingersLifted(touches, event);
}

// A finger the system takes away ends like one lifted, without firing anything.
void MyDragGestureRecognizer::touchesCancelled(const TouchList& touches, const TouchEvent& event) {
    fingersLifted(touches, event);
}

void MyDragGestureRecognizer::fingersLifted(const TouchList& touches, const TouchEvent& event) {
    // Returns a copy of the matching buttons, because the loops below erase from
    // buttonsBeingTracked_ while they go through the result.
    auto containing = [&](const Touch& touch) {
        std::vector<std::shared_ptr<Button>> under;
        for (const auto& b : buttonsBeingTracked_)
            if (checkIfTouch(touch, *b)) under.push_back(b);
        return under;
    };
    auto untrack = [&](const std::shared_ptr<Button>& b) { std::erase(buttonsBeingTracked_, b); };
    // 1.
    if (!listaPontos_.empty()) {
        for (const Touch* touch : touches) {
            auto record = listaPontos_.find(touch->id);
            if (record == listaPontos_.end()) continue;
            const bool ended = touch->phase == TouchPhase::Ended;
            // Both endings release the buttons, but only Ended may fire them, so a cancelled
            // finger never counts as a tap.
            const bool over = ended || touch->phase == TouchPhase::Cancelled;
            // 1.1 While the content is dragged the buttons' own handling has lost the finger.
            if (viewToCheckTouch_->isDragging()) {
                // Firing has to come before the release below: containing() searches the tracked
                // buttons, and an untracked one would no longer be found.
                if (record->second.isTap() && ended)
                    for (const auto& b : containing(*touch))
                        if (checkIfViewAndSuperViewsAreVisible(*b)) b->sendActions(platform::ControlEvent::TouchUpInside);
                if (over)
                    for (const auto& b : containing(*touch)) {
                        b->cancelTracking();
                        untrack(b);
                    }
            }
            // 1.2 Otherwise the button under the finger gets the lift itself and fires.
            // 1.3
            listaPontos_.erase(record);
            // 1.4
            if (over)
                for (const auto& b : containing(*touch)) {
                    if (Utils::isUsingSystemPreiOS6()) b->cancelTracking();
                    untrack(b);
                }
        }
    }
    // 2.
    if (Utils::isUsingSystemPreiOS6() && listaPontos_.size() < buttonsBeingTracked_.size())
        for (const auto& b : buttonsBeingTracked_) b->cancelTracking();
    // 4.
    checkIfButtonsAreStillPressed(event);
}

// Rebuilds the finger records from the event's touches, keeping a finger only while it is over a
// tracked button. When no button is tracked, every record goes.
void MyDragGestureRecognizer::checkIfButtonsAreStillPressed(const TouchEvent& event) {
    std::map<int, ToucheInfo> kept;
    std::vector<std::shared_ptr<Button>> leaving;
    for (const auto& button : buttonsBeingTracked_) {
        for (const Touch* touch : event.allTouches) {
            if (checkIfTouch(*touch, *button)) {
                // A finger over two overlapping buttons is kept once, as insert ignores an id
                // already present.
                if (auto it = listaPontos_.find(touch->id); it != listaPontos_.end()) kept.insert(*it);
            } else {
                leaving.push_back(button);
            }
        }
    }
    listaPontos_ = std::move(kept);
    // Erasing waits until the loop over the same list is done. A button may be listed here more
    // than once; the repeated erase finds nothing.
    for (const auto& b : leaving) std::erase(buttonsBeingTracked_, b);
}

// --- MyScrollView -----------------------------------------------------------------------------------

std::shared_ptr<MyScrollView> MyScrollView::make(platform::Rect frame) {
    auto scroll = std::make_shared<MyScrollView>(frame);
    // A scroll view made in code has no layout to wake it, so it takes the same step by hand.
    scroll->awakeFromLayout();
    return scroll;
}

MyScrollView::MyScrollView(platform::Rect frame) : ScrollView(frame) {}

void MyScrollView::awakeFromLayout() {
    ScrollView::awakeFromLayout();
    // A second wake must not add a second observer, which would follow the same fingers and fire a
    // tapped button twice.
    if (observer_) return;
    // The observer gets a plain pointer, so the view and its observer do not keep each other
    // alive.
    observer_ = std::make_shared<MyDragGestureRecognizer>(this);
    addGestureRecognizer(observer_);
}
