// The view tree: a rectangle on screen with a background, opacity and subviews, drawn in its
// superview's coordinates. Views are shared objects (std::make_shared): a superview keeps its
// subviews, screens keep the views of their layout, a touch keeps its view while the finger is down.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/touch.h"

namespace platform {

class Canvas;
class GestureRecognizer;
class Window;
struct AnimationGroup;

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Type name as layouts and the tree dump write it.
    virtual const char* typeName() const { return "View"; }

    // Geometry. The frame is in the superview's coordinates; the bounds origin is the point of
    // this view's own coordinates shown at its top left (a scroll view's content offset).
    Rect frame() const { return frame_; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    Point center() const { return frame_.center(); }
    void setCenter(Point center);

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    float alpha() const { return alpha_; }
    void setAlpha(float alpha);
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color color) { background_ = color; }
    bool clipsToBounds = false;
    bool userInteractionEnabled = true;
    int tag = 0;
    std::string outletName;  // the layout outlet this view was bound to, for the tree dump

    // What is on screen while an animation runs (the model values above jump to the end at once).
    Rect presentationFrame() const;
    float presentationAlpha() const;

    // Tree.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(std::shared_ptr<View> view);  // moves it from a former superview; on top
    void insertSubview(std::shared_ptr<View> view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    bool isDescendantOf(const View* ancestor) const;  // true for the view itself
    View* viewWithTag(int tag);                       // this view or a descendant, depth first
    View* viewWithOutlet(const std::string& name);
    Window* window() const;                           // the window showing the root of this tree

    // Coordinates.
    Point convertToWindow(Point local) const;
    Point convertFromWindow(Point windowPoint) const;
    Point convert(Point local, const View* to) const;  // to == nullptr: window coordinates
    virtual bool pointInside(Point local) const { return bounds().contains(local); }
    // The deepest visible, interactive view containing `local`, or nullptr.
    virtual View* hitTest(Point local);
    // Visible here and in every superview.
    bool isVisibleInTree() const;

    // Layout: subclasses place their subviews in layoutSubviews; the window runs pending layouts
    // before it draws or delivers a touch.
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Draws this view's own content over `bounds()` (subviews are drawn after it).
    virtual void draw(Canvas& canvas) const;
    // True when draw() paints every point of the bounds in an opaque colour, hiding whatever
    // was drawn there before (the default draw fills the bounds with the background colour).
    virtual bool drawsOpaqueBounds() const { return background_.a >= 1; }

    // Touches. The default passes them to the superview.
    virtual void touchesBegan(const TouchList& touches, const TouchEvent& event);
    virtual void touchesMoved(const TouchList& touches, const TouchEvent& event);
    virtual void touchesEnded(const TouchList& touches, const TouchEvent& event);
    virtual void touchesCancelled(const TouchList& touches, const TouchEvent& event);

    // Layout hooks: an "attributes" entry of the view's layout (false: not known, logged), and
    // the call made once the whole layout has been built and its outlets bound.
    virtual bool setLayoutAttribute(const std::string& name, const std::string& value) { return false; }
    virtual void awakeFromLayout() {}
    // The back button (Esc) while this view lies straight in a window over the screens: true
    // when the view took it. The default leaves it to what is below.
    virtual bool handleBackAction() { return false; }

    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

private:
    friend class Window;
    friend class GestureRecognizer;
    template <class T> struct Animated {
        T from;
        // Built whole, never defaulted: clang 14 (the fuzz build) drops the file's template
        // code when these fields carry default values.
        double start, duration;
        std::shared_ptr<AnimationGroup> group;
    };
    void detachFromSuperview();

    Rect frame_;
    Point boundsOrigin_;
    bool hidden_ = false;
    float alpha_ = 1;
    Color background_ = Color::clear();
    bool needsLayout_ = true;
    View* superview_ = nullptr;
    Window* hostWindow_ = nullptr;  // set on a root view shown by a window
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::optional<Animated<Rect>> frameAnimation_;
    std::optional<Animated<float>> alphaAnimation_;

protected:
    // Moves the bounds origin (scroll views).
    void setBoundsOrigin(Point origin);
};

// Draws `view` and its subviews on `canvas`, `canvas` being in the superview's coordinates.
void drawViewTree(const View& view, Canvas& canvas);
// True when drawing `view` (as drawViewTree does) hides every point of `rect`, in the
// superview's coordinates, from what was drawn before: shown at full opacity over all of it,
// with its own opaque drawing or a subview's.
bool coversOpaquely(const View& view, const Rect& rect);

}  // namespace platform
