// ScrollView: dragging through its own pan recognizer, clamping and paging.
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gesture_recognizer.h"

namespace platform {

// The scroll view's own drag. It reports the end of a drag only when the recognizer is reset,
// after everyone has seen the lifting finger, so that the scroll view still reads as dragging
// while the touch-up is being delivered.
class ScrollView::DragRecognizer : public PanGestureRecognizer {
public:
    explicit DragRecognizer(ScrollView& owner) : owner_(&owner) {}
    void touchesBegan(const TouchList& touches, const TouchEvent& event) override {
        // Withholding the start of the touch keeps the recognizer out of it, so a disabled view,
        // or one whose content fits, never begins a drag.
        if (owner_ && canDrag()) PanGestureRecognizer::touchesBegan(touches, event);
    }
    void reset() override {
        PanGestureRecognizer::reset();
        // Resets also follow touches that never became a drag; dragFinished returns at once for
        // those.
        if (owner_) owner_->dragFinished();
    }
    // The recognizer is shared and may outlive the view; with no owner it ignores new touches and
    // reports no drag end.
    void detach() { owner_ = nullptr; }

private:
    bool canDrag() const {
        Point most = owner_->maximumOffset();
        return owner_->scrollEnabled && (most.x > 0 || most.y > 0);
    }
    ScrollView* owner_;
};

ScrollView::ScrollView(Rect frame) : View(frame), pan_(std::make_shared<DragRecognizer>(*this)) {
    clipsToBounds = true;
    pan_->addAction([this](GestureRecognizer& g) {
        auto& pan = static_cast<PanGestureRecognizer&>(g);
        if (g.state() == GestureRecognizer::State::Began) {
            dragging_ = true;
            // The drag is measured from this fixed offset, so each change is computed from the
            // whole translation and nothing accumulates.
            dragStartOffset_ = contentOffset();
        }
        if (g.state() == GestureRecognizer::State::Began || g.state() == GestureRecognizer::State::Changed)
            dragChanged(pan.translationIn(this));
    });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() { pan_->detach(); }

PanGestureRecognizer& ScrollView::panRecognizer() const { return *pan_; }

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
    setNeedsLayout();
}

Point ScrollView::maximumOffset() const {
    Size shown = frame().size;
    // Content 1000 wide in a view 320 wide gives 680; content 200 wide gives 0 rather than a
    // negative limit.
    return {std::max(0.f, contentSize_.width - shown.width), std::max(0.f, contentSize_.height - shown.height)};
}

void ScrollView::setContentOffset(Point offset) {
    // The offset is taken as given, so callers clamp it first. An equal offset stops here, and the
    // delegate hears only of real moves.
    if (offset == contentOffset()) return;
    setBoundsOrigin(offset);
    if (delegate) delegate->scrollViewDidScroll(*this);
}

bool ScrollView::scrollWheel(Point notches) {
    const Point most = maximumOffset();
    if (!scrollEnabled || (most.x <= 0 && most.y <= 0)) return false;
    // Down the content for a wheel turned towards the player; across for a view that only
    // scrolls across.
    Point along{notches.x, -notches.y};
    // One notch towards the player is y = -1, giving along = {0, 1}; in a view that scrolls only
    // across it becomes {1, 0}, a step to the right.
    if (most.y <= 0 && along.x == 0) along = {along.y, 0};
    const Size shown = frame().size;
    // A view 480 high moves 96 a notch; one 100 high moves 30, as a fifth would be only 20.
    const auto step = [&](float extent) { return pagingEnabled ? extent : std::max(30.f, extent / 5); };
    const Point at = contentOffset();
    const Point to{most.x > 0 ? std::clamp(at.x + along.x * step(shown.width), 0.f, most.x) : at.x,
                   most.y > 0 ? std::clamp(at.y + along.y * step(shown.height), 0.f, most.y) : at.y};
    if (to == at) return false;
    setContentOffset(to);
    return true;
}

void ScrollView::dragChanged(Point translation) {
    Point most = maximumOffset();
    // The content follows the finger: 50 points to the left from offset 100 asks for 150.
    Point wanted = dragStartOffset_ - translation;
    setContentOffset({most.x > 0 ? std::clamp(wanted.x, 0.f, most.x) : contentOffset().x,
                      most.y > 0 ? std::clamp(wanted.y, 0.f, most.y) : contentOffset().y});
}

void ScrollView::dragFinished() {
    if (!dragging_) return;
    // Cleared before the snap, so the delegate calls below already see isDragging() as false.
    dragging_ = false;
    if (pagingEnabled) {
        Size page = frame().size;
        Point most = maximumOffset();
        Point at = contentOffset();
        auto snap = [](float value, float pageSize, float limit) {
            if (pageSize <= 0) return value;
            // With pages of 320 and offset 500, 1.56 rounds to 2 and gives 640; a limit of 600
            // would hold it at 600.
            return std::clamp(std::round(value / pageSize) * pageSize, 0.f, limit);
        };
        setContentOffset({snap(at.x, page.width, most.x), snap(at.y, page.height, most.y)});
    }
    if (delegate) delegate->scrollViewDidEndDragging(*this);
}

}  // namespace platform
