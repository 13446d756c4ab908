// View: the tree, coordinates, hit testing, animated properties and drawing of the tree.
#include "platform/ui/view.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/ui/animation.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gesture_recognizer.h"

namespace platform {

namespace {

// Setters store the new model value at once and keep the value shown until then as the start of an
// animation; what is on screen is worked out from the clock at each read. Drawing and the
// opaque-cover test use these in-between values, while hit testing and point conversion use the
// model frame, so a sliding view takes touches where it will end up. Superviews own their
// subviews, which point back with plain pointers, so both sides must change together. Changes only
// flag layout; layoutIfNeeded runs it down the tree.
template <class T> T lerp(const T& a, const T& b, float t);
template <> float lerp(const float& a, const float& b, float t) { return a + (b - a) * t; }
template <> Rect lerp(const Rect& a, const Rect& b, float t) {
    return {lerp(a.origin.x, b.origin.x, t), lerp(a.origin.y, b.origin.y, t), lerp(a.size.width, b.size.width, t),
            lerp(a.size.height, b.size.height, t)};
}

// Where an animated property stands now; the model value once the animation is over.
template <class T, class A> T presentation(const std::optional<A>& animation, const T& model) {
    if (!animation) return model;
    double now = Clock::shared().now();
    // Tested first, so an animation of zero length that has begun gives the model value and never
    // reaches the division below.
    if (now >= animation->start + animation->duration) return model;
    if (now <= animation->start || animation->duration <= 0) return animation->from;
    // Only the start value is stored; the end is the current model value. From 0 to a model of
    // 100, started at 2.0 for 0.3 seconds, a read at 2.15 has t = 0.5 and gives 50.
    return lerp(animation->from, model, static_cast<float>((now - animation->start) / animation->duration));
}

// Records an animation of a property changing from `from`, or drops the running one when the
// change is made outside an animate call.
template <class A, class T> void noteChange(std::optional<A>& slot, const T& from) {
    // The group is flagged before the reset, which drops this slot's hold on it.
    if (slot && slot->group) slot->group->interrupted = true;
    slot.reset();
    // With no capture active the slot stays empty, and the new model value shows at once.
    if (AnimationCapture* capture = AnimationCapture::active())
        slot = A{from, capture->start, capture->duration, capture->group};
}

}  // namespace

View::View(Rect frame) : frame_(frame) {}

View::~View() {
    // A child may be held elsewhere and outlive this view, so its plain back pointer has to be
    // cleared.
    for (auto& child : subviews_) child->superview_ = nullptr;
    for (auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

void View::setFrame(const Rect& frame) {
    // Read before frame_ changes, because the shown value is mixed towards frame_. A view halfway
    // from x = 0 to 100 that is sent to 200 starts again from 50 without a jump.
    Rect shown = presentationFrame();
    // Compared while frame_ still holds the old size; a move alone does not ask for a layout.
    if (frame.size != frame_.size) needsLayout_ = true;
    frame_ = frame;
    noteChange(frameAnimation_, shown);
}

void View::setCenter(Point c) {
    // The size is kept: a 100 by 40 view centred on (200, 100) gets its origin at (150, 80).
    setFrame({c.x - frame_.size.width / 2, c.y - frame_.size.height / 2, frame_.size.width, frame_.size.height});
}

void View::setAlpha(float alpha) {
    float shown = presentationAlpha();
    alpha_ = std::clamp(alpha, 0.f, 1.f);
    noteChange(alphaAnimation_, shown);
}

void View::setBoundsOrigin(Point origin) {
    if (origin == boundsOrigin_) return;
    boundsOrigin_ = origin;
    needsLayout_ = true;
}

Rect View::presentationFrame() const { return presentation(frameAnimation_, frame_); }
float View::presentationAlpha() const { return presentation(alphaAnimation_, alpha_); }

// --- tree -------------------------------------------------------------------------------------

void View::detachFromSuperview() {
    if (!superview_) return;
    auto& siblings = superview_->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
    superview_ = nullptr;
    if (it != siblings.end()) siblings.erase(it);  // may release this view: nothing after it
}

void View::addSubview(std::shared_ptr<View> view) { insertSubview(std::move(view), subviews_.size()); }

void View::insertSubview(std::shared_ptr<View> view, size_t index) {
    if (!view || view.get() == this || isDescendantOf(view.get())) return;  // no cycles
    view->detachFromSuperview();
    view->superview_ = this;
    // Clamped after the detach, which shortens this list when the view was already here: the first
    // of three subviews sent to index 3 goes in at 2.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), std::move(view));
    needsLayout_ = true;
}

void View::removeFromSuperview() {
    auto keep = weak_from_this().lock();  // the superview may hold the last reference
    detachFromSuperview();
}

void View::bringSubviewToFront(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
    // The last subview is drawn on top. Rotating keeps the order of the others: B of A, B, C, D
    // gives A, C, D, B.
    if (it != subviews_.end()) std::rotate(it, it + 1, subviews_.end());
}

void View::sendSubviewToBack(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
    // The mirror case: C of A, B, C, D gives C, A, B, D.
    if (it != subviews_.end()) std::rotate(subviews_.begin(), it, it + 1);
}

bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == ancestor) return true;
    return false;
}

View* View::viewWithTag(int wanted) {
    // The view itself is tested before its subviews. Tags start at 0, so looking for 0 finds the
    // first view that was never given one.
    if (tag == wanted) return this;
    for (auto& child : subviews_)
        if (View* found = child->viewWithTag(wanted)) return found;
    return nullptr;
}

View* View::viewWithOutlet(const std::string& name) {
    if (outletName == name) return this;
    for (auto& child : subviews_)
        if (View* found = child->viewWithOutlet(name)) return found;
    return nullptr;
}

Window* View::window() const {
    const View* root = this;
    while (root->superview_) root = root->superview_;
    return root->hostWindow_;
}

// --- coordinates ------------------------------------------------------------------------------

Point View::convertToWindow(Point p) const {
    // Each step goes from a view's own coordinates to its superview's. With a bounds origin of (0,
    // 50) and a frame at (20, 100), the point (10, 10) becomes (30, 60).
    for (const View* v = this; v; v = v->superview_) p = p - v->boundsOrigin_ + v->frame_.origin;
    return p;
}

Point View::convertFromWindow(Point p) const {
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->superview_) chain.push_back(v);
    // Undoes the steps of convertToWindow, from the root down to this view.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = p - (*it)->frame_.origin + (*it)->boundsOrigin_;
    return p;
}

Point View::convert(Point local, const View* to) const {
    Point w = convertToWindow(local);
    return to ? to->convertFromWindow(w) : w;
}

View* View::hitTest(Point local) {
    // The point is tested before the subviews are, so a subview reaching outside this view's
    // bounds gets no touches there, even when it is drawn there.
    if (hidden_ || !userInteractionEnabled || alpha_ < 0.01f || !pointInside(local)) return nullptr;
    // Walked from the last subview, the one drawn on top, so that it wins where siblings overlap.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View* child = it->get();
        Point inChild = local - child->frame_.origin + child->boundsOrigin_;
        if (View* hit = child->hitTest(inChild)) return hit;
    }
    return this;
}

bool View::isVisibleInTree() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_) return false;
    return true;
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the call, so a request made inside layoutSubviews is kept for the next
        // pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // A layout may add or remove subviews: walk a copy.
    auto children = subviews_;
    // Subviews are visited even when this view needed no layout, since a flag set deep in the tree
    // is not passed up to its superviews.
    for (auto& child : children) child->layoutIfNeeded();
}

// --- drawing ----------------------------------------------------------------------------------

void View::draw(Canvas& canvas) const {
    if (!background_.isClear()) canvas.fillRect(bounds(), background_);
}

bool coversOpaquely(const View& view, const Rect& rect) {
    if (view.isHidden() || view.presentationAlpha() < 1) return false;
    const Rect frame = view.presentationFrame();
    if (!frame.contains(rect)) return false;
    if (view.drawsOpaqueBounds()) return true;
    // The same rectangle in the view's own coordinates, where its subviews' frames are.
    const Rect bounds = view.bounds();
    // With a frame at (0, 100) and a bounds origin of (0, 30), a rectangle at (0, 120) becomes one
    // at (0, 50).
    const Rect inner = rect.offsetBy(bounds.origin.x - frame.origin.x, bounds.origin.y - frame.origin.y);
    const auto& subviews = view.subviews();
    // One subview has to cover the whole rectangle alone; two that cover it only together give
    // false, which costs a needless draw but hides nothing.
    return std::any_of(subviews.rbegin(), subviews.rend(), [&](const auto& sub) { return coversOpaquely(*sub, inner); });
}

void drawViewTree(const View& view, Canvas& canvas) {
    if (view.isHidden()) return;
    float alpha = view.presentationAlpha();
    if (alpha <= 0) return;
    Rect frame = view.presentationFrame();
    Rect bounds = view.bounds();
    canvas.save();
    // Puts the bounds origin at the frame's top left, so a larger bounds origin moves the content
    // up and left.
    canvas.translate(frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
    canvas.multiplyAlpha(alpha);
    // Given in the view's own coordinates, so it has to follow the translate.
    if (view.clipsToBounds) canvas.clipTo({bounds.origin, frame.size});
    view.draw(canvas);
    // Drawn before the restore, so the offset, alpha and clip set above hold for the subviews too.
    for (const auto& child : view.subviews()) drawViewTree(*child, canvas);
    canvas.restore();
}

// --- touches ----------------------------------------------------------------------------------

void View::touchesBegan(const TouchList& t, const TouchEvent& e) {
    // Climbs one superview at a time until an override keeps the touch; at the root it is dropped.
    if (superview_) superview_->touchesBegan(t, e);
}
void View::touchesMoved(const TouchList& t, const TouchEvent& e) {
    if (superview_) superview_->touchesMoved(t, e);
}
void View::touchesEnded(const TouchList& t, const TouchEvent& e) {
    if (superview_) superview_->touchesEnded(t, e);
}
void View::touchesCancelled(const TouchList& t, const TouchEvent& e) {
    if (superview_) superview_->touchesCancelled(t, e);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) return;
    // The parameter holds a reference, so leaving the former view cannot destroy the recognizer.
    if (recognizer->view_ && recognizer->view_ != this) recognizer->view_->removeGestureRecognizer(recognizer.get());
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->view_ = nullptr;
    // This may release the last reference, so the recognizer's view pointer is cleared beforehand.
    recognizers_.erase(it);
}

// --- Touch ------------------------------------------------------------------------------------

Point Touch::locationIn(const View* target) const {
    return target ? target->convertFromWindow(windowLocation) : windowLocation;
}

}  // namespace platform
