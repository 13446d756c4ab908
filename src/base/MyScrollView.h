// Drag-across-buttons scrolling. A scroll view takes a finger away from the button under it as
// soon as the finger starts to drag the content, so the button never fires. MyScrollView adds
// an observer, MyDragGestureRecognizer, that follows every finger on the scroll view: it
// presses the buttons under a finger when it goes down, leaves a finger that did not drag the
// scroll view to the buttons' own handling, and, while the scroll view is being dragged, fires a
// button itself when the finger lifting over it is still a tap (ToucheInfo).
//
// The buttons it looks after are marked in the layout: a MyClickableView holds buttons as
// direct subviews; a MyClickableViewParent holds MyClickableViews (or parents of them), placed
// directly in the scroll view. Deeper nesting is not searched.
//
// The tap rule (ToucheInfo): a finger stays a tap until it has been more than kTapRadius points
// from where it went down, measured on the screen (content moving under a still finger is no
// movement). The scroll view starts dragging only after a finger has moved further than that,
// so a finger that dragged the scroll view never fires a button when it lifts, while a finger
// that never moved always does, however long it was held.
// Main thread only.
// Depends on: platform ui, base (Utils).
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scroll_view.h"

class MyClickableView : public platform::View {
public:
    using View::View;
    const char* typeName() const override { return "MyClickableView"; }
};

class MyClickableViewParent : public platform::View {
public:
    using View::View;
    const char* typeName() const override { return "MyClickableViewParent"; }
};

// One recorded point of a finger. `time` is the recording time plus 0.5 s and
// `timeToStartDrawing` the recording time plus 0.03 s, as the game keeps them.
struct Vertex2DClass {
    Vertex2DClass(platform::Point p, double t) : point(p), time(t + 0.5), timeToStartDrawing(t + 0.03) {}
    platform::Point point;
    double time;
    double timeToStartDrawing;
};

// The recent points of one finger and whether it is still a tap.
class ToucheInfo {
public:
    static constexpr float kTapRadius = 8.0f;  // points; less than the scroll view's drag start (10)
    int maxPoints = 15;

    // Records `point` (on the screen, in points) at time `now`; at most the last maxPoints are kept.
    void addPoint(platform::Point point, double now);
    bool isTap() const { return tap_; }
    const std::deque<Vertex2DClass>& arrayOfPoints() const { return arrayOfPoints_; }

    // The distance between a and b is less than `precision`.
    static bool verifyCollision(platform::Point a, platform::Point b, float precision);
    // a - precision <= b <= a + precision.
    static bool isEqual(float a, float b, float precision);

private:
    std::deque<Vertex2DClass> arrayOfPoints_;
    bool tap_ = true;  // once NO, stays NO
};

class MyDragGestureRecognizer : public platform::GestureRecognizer {
public:
    // Follows the fingers on `view` (the scroll view owning it). It never recognises a gesture
    // and never takes a finger from a view.
    explicit MyDragGestureRecognizer(platform::ScrollView* view);

    void touchesBegan(const platform::TouchList& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchList& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchList& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchList& touches, const platform::TouchEvent& event) override;

    static bool checkIfTouch(const platform::Touch& touch, const platform::View& view);  // checkIfTouch:IsInsideView:
    std::vector<std::shared_ptr<platform::Button>> buttonsPressedByTouch(const platform::Touch& touch,
                                                                        const platform::View& view) const;
    static bool checkIfViewAndSuperViewsAreVisible(const platform::View& view);

    // What it follows now (tests).
    size_t fingersFollowed() const { return listaPontos_.size(); }
    const std::vector<std::shared_ptr<platform::Button>>& buttonsBeingTracked() const { return buttonsBeingTracked_; }

private:
    void fingersLifted(const platform::TouchList& touches, const platform::TouchEvent& event);
    void checkIfButtonsAreStillPressed(const platform::TouchEvent& event);
    // Where the finger is on the screen, in the scroll view's visible area.
    platform::Point visiblePoint(const platform::Touch& touch) const;

    platform::ScrollView* viewToCheckTouch_;  // owns this recognizer
    std::map<int, ToucheInfo> listaPontos_;   // by finger
    std::vector<std::shared_ptr<platform::Button>> buttonsBeingTracked_;
};

class MyScrollView : public platform::ScrollView {
public:
    // A scroll view made in code (initWithFrame:): its observer is added at once.
    static std::shared_ptr<MyScrollView> make(platform::Rect frame);
    // Made by a layout; its observer is added when the layout wakes it.
    explicit MyScrollView(platform::Rect frame = {});
    const char* typeName() const override { return "MyScrollView"; }

    // Adds the observer (once).
    void awakeFromLayout() override;
    MyDragGestureRecognizer* dragObserver() const { return observer_.get(); }

private:
    std::shared_ptr<MyDragGestureRecognizer> observer_;
};
