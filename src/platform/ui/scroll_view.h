// A scroll view: shows part of a larger content area and moves it with a drag. A finger that
// moves more than a few points drags the content and takes the touch from the control under it,
// so a drag that starts on a button never fires the button. The desktop's mouse wheel moves it
// too (scrollWheel), a fifth of what it shows a notch.
#pragma once
#include <memory>

#include "platform/ui/view.h"

namespace platform {

class PanGestureRecognizer;
class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) {}
    virtual void scrollViewDidEndDragging(ScrollView& scrollView) {}
};

class ScrollView : public View {
public:
    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;
    const char* typeName() const override { return "ScrollView"; }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Largest offset a drag reaches on each axis (0 when the content fits).
    Point maximumOffset() const;

    bool scrollEnabled = true;
    bool pagingEnabled = false;  // a drag ends on a multiple of the bounds size
    ScrollViewDelegate* delegate = nullptr;  // not owned

    // The mouse wheel turned over the view by `notches` (y > 0 away from the player: back up
    // the content; x > 0 to the right). A view that scrolls only across takes the wheel's up and
    // down as left and right; a paging one moves a page a notch. True when the content moved.
    bool scrollWheel(Point notches);

    // True from the moment a finger starts dragging until the touch that dragged is over.
    bool isDragging() const { return dragging_; }
    PanGestureRecognizer& panRecognizer() const;

private:
    class DragRecognizer;
    void dragChanged(Point translation);
    void dragFinished();

    Size contentSize_;
    std::shared_ptr<DragRecognizer> pan_;
    Point dragStartOffset_;
    bool dragging_ = false;
};

}  // namespace platform
