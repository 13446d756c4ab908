// Window: layers, touch delivery through gesture recognizers, keyboard focus, drawing.
#include "platform/ui/window.h"

#include <algorithm>
#include <iterator>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"

namespace platform {

namespace {
// Not owned. A new window takes it over on construction, and a window clears it on destruction
// only if it is still the one named here. It then stays null, even with another window alive,
// until makeCurrent or a new window sets it.
Window* gCurrent = nullptr;
}

Window::Window(const ScreenMetrics& metrics) : metrics_(metrics) { gCurrent = this; }

Window::~Window() {
    if (gCurrent == this) gCurrent = nullptr;
    // Screens and alerts may outlive the window: their views must not point at it any more.
    for (View* layer : layers()) detachView(*layer);
    if (root_) root_->window_ = nullptr;
}

Window* Window::current() { return gCurrent; }
void Window::makeCurrent() { gCurrent = this; }

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
    if (root == root_) return;
    // Tested before anything changes, so a refused screen leaves the present root in place.
    if (root && (root->presenting_ || root->parent_)) {
        logf("window: %s is already shown elsewhere", root->layoutOwnerName().c_str());
        return;
    }
    // root_ is empty from here until the new root goes in: code run by the old screen's
    // disappearance finds no top screen.
    auto old = std::move(root_);
    if (old) {
        old->beginAppearance(false, false);
        if (old->isViewLoaded()) detachView(*old->view());
        old->window_ = nullptr;
    }
    root_ = std::move(root);
    if (root_) {
        root_->window_ = this;
        View* view = root_->view();
        view->setFrame(bounds());
        attachView(*view);
        root_->beginAppearance(true, false);
    }
    // The closing calls are posted, not made here. Weak pointers let either screen be destroyed
    // before they run, in which case its call is skipped.
    std::weak_ptr<ViewController> weakOld = old, weakNew = root_;
    RunLoop::main().post([weakOld, weakNew] {
        if (auto o = weakOld.lock()) o->endAppearance();
        if (auto n = weakNew.lock()) n->endAppearance();
    });
}

ViewController* Window::topViewController() const {
    ViewController* top = root_.get();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

Alert* Window::topAlert() const { return alerts_.empty() ? nullptr : alerts_.back().get(); }

// The list is a snapshot of borrowed pointers. A caller that runs other code while using them has
// to keep the views alive itself, as draw does.
std::vector<View*> Window::layers() const {
    std::vector<View*> out;
    for (ViewController* vc = root_.get(); vc; vc = vc->presentedViewController())
        if (vc->isViewLoaded()) out.push_back(vc->view());
    for (const auto& view : departing_) out.push_back(view.get());
    for (const auto& view : subviews_) out.push_back(view.get());
    for (const auto& alert : alerts_)
        if (View* v = alert->view()) out.push_back(v);
    return out;
}

namespace {
// Every view of outlet `name` in the tree of `root`, depth first.
void collectOutlet(View& root, const std::string& name, std::vector<View*>& found) {
    if (root.outletName == name) found.push_back(&root);
    for (const auto& sub : root.subviews()) collectOutlet(*sub, name, found);
}
}  // namespace

// Window views are searched first, the last added first, and a match there is taken without asking
// whether it shows. Alerts and departing views are not searched.
View* Window::findView(const std::string& outletName) const {
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (View* found = (*it)->viewWithOutlet(outletName)) return found;
    for (ViewController* vc = topViewController(); vc; vc = vc->presentingViewController()) {
        if (!vc->isViewLoaded()) continue;
        std::vector<View*> found;
        collectOutlet(*vc->view(), outletName, found);
        for (const auto& object : vc->layoutObjects()) collectOutlet(*object, outletName, found);
        if (found.empty()) continue;
        // Several views may share an outlet (one in each alternative button bar): the one shown.
        for (View* v : found)
            if (v->isVisibleInTree() && v->window() == this) return v;
        // A screen that has the outlet ends the search even when none of its matches is visible:
        // the first one found is returned, not a match from a screen further down.
        return found.front();
    }
    return nullptr;
}

// Keeps the view alive and in layers(), and so drawn, until removeDeparting. hitTestScreens does
// not look at departing views.
void Window::addDeparting(std::shared_ptr<View> view) {
    if (view) departing_.push_back(std::move(view));
}

void Window::removeDeparting(View* view) {
    std::erase_if(departing_, [view](const auto& v) { return v.get() == view; });
}

void Window::addSubview(std::shared_ptr<View> view, std::function<void()> onBack) {
    if (!view) return;
    if (view->superview()) view->removeFromSuperview();
    // Adding a view again moves it to the top and drops its former back handler. This has to come
    // before attachView, since removeSubview detaches the view; the shared_ptr argument keeps it
    // alive in between.
    removeSubview(view.get());
    attachView(*view);
    if (onBack) backHandlers_[view.get()] = std::move(onBack);
    subviews_.push_back(std::move(view));
}

void Window::removeSubview(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    // The handler and the window link go first. Erasing the entry may destroy the view, which
    // could then no longer be detached, and a handler left behind would be keyed by a dead
    // address.
    backHandlers_.erase(view);
    detachView(**it);
    subviews_.erase(it);
}

void Window::addAlert(std::shared_ptr<Alert> alert) {
    // An alert already in the list keeps its place; it is not moved to the top.
    if (!alert || std::find(alerts_.begin(), alerts_.end(), alert) != alerts_.end()) return;
    alerts_.push_back(std::move(alert));
    showTopAlertAlone();
}

void Window::removeAlert(Alert* alert) {
    std::erase_if(alerts_, [alert](const auto& a) { return a.get() == alert; });
    showTopAlertAlone();
}

// Sets every alert anew, so it serves after adding and removing alike: with A, B and C only C
// shows, and once C goes, B is unhidden while A stays hidden.
void Window::showTopAlertAlone() {
    for (const auto& alert : alerts_)
        if (View* layer = alert->view()) layer->setHidden(alert != alerts_.back());
}

// --- touches ----------------------------------------------------------------------------------

View* Window::hitTest(Point location) {
    Alert* alert = topAlert();
    if (!alert) return hitTestScreens(location);
    layoutIfNeeded();
    View* layer = alert->view();
    // With an alert up, a point that its layer does not claim hits nothing; the search does not go
    // on to the screens.
    return layer ? layer->hitTest(layer->convertFromWindow(location)) : nullptr;
}

View* Window::hitTestScreens(Point location) {
    layoutIfNeeded();
    // A window view that reports no hit lets the finger through to the one below it, and at last
    // to the top screen.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& view = **it;
        if (View* hit = view.hitTest(view.convertFromWindow(location))) return hit;
    }
    // Only the top screen is asked: a point it does not claim is not passed on to its presenter.
    ViewController* top = topViewController();
    View* layer = top ? top->view() : nullptr;
    return layer ? layer->hitTest(layer->convertFromWindow(location)) : nullptr;
}

void Window::touchBegan(int id, Point location) { touchBegan(id, location, Clock::shared().now()); }

void Window::touchBegan(int id, Point location, double timestamp) {
    // Comes before the transition test, so the stale touch leaves its view and recognizers even
    // when the new finger is about to be dropped.
    if (touches_.count(id)) touchCancelled(id);  // the host lost the lift of an earlier finger
    if (transitions_ > 0) return;               // dropped, with its moves and its lift
    View* hit = hitTest(location);
    auto touch = std::make_unique<Touch>();
    touch->id = id;
    touch->phase = TouchPhase::Began;
    // A time ahead of the shared clock is cut back to it: at 10.5, a stamp of 12.0 becomes 10.5,
    // while 10.2 is kept.
    touch->timestamp = std::min(timestamp, Clock::shared().now());
    touch->windowLocation = touch->previousWindowLocation = touch->startWindowLocation = location;
    // Fixed for the life of the touch: moves and the lift go to this view wherever the finger
    // travels, and the shared_ptr keeps it alive if it is removed meanwhile.
    if (hit) touch->view = hit->weak_from_this().lock();
    // Runs from the hit view outwards and is settled now: a recognizer added or enabled later does
    // not see this finger.
    for (View* v = hit; v; v = v->superview())
        for (const auto& r : v->gestureRecognizers())
            if (r->enabled) touch->recognizers_.push_back(r);
    Touch& t = *touch;
    touches_[id] = std::move(touch);
    deliver(Phase::Began, t);
}

void Window::touchMoved(int id, Point location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Touch& t = *it->second;
    if (location == t.windowLocation) return;
    t.previousWindowLocation = t.windowLocation;
    t.windowLocation = location;
    t.timestamp = Clock::shared().now();
    t.phase = TouchPhase::Moved;
    deliver(Phase::Moved, t);
}

void Window::touchEnded(int id, Point location) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Touch& t = *it->second;
    // A lift may land away from the last move. No move is sent for the difference, so a receiver
    // must read the final position from the touch.
    t.previousWindowLocation = t.windowLocation;
    t.windowLocation = location;
    t.timestamp = Clock::shared().now();
    t.phase = TouchPhase::Ended;
    deliver(Phase::Ended, t);
}

void Window::touchCancelled(int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    Touch& t = *it->second;
    t.timestamp = Clock::shared().now();
    t.phase = TouchPhase::Cancelled;
    deliver(Phase::Cancelled, t);
}

bool Window::backAction() {
    if (Alert* alert = topAlert()) {
        const int index = alert->backButtonIndex();
        // An alert keeps the back button to itself: with a negative index the answer is false and
        // nothing under the alert is asked.
        return index >= 0 && alert->clickButton(index);
    }
    // Views laid over every screen that close on the back button (a pop-up given a back handler,
    // a full-screen ad), the top one first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        std::shared_ptr<View> view = *it;  // it may take itself away
        if (auto handler = backHandlers_.find(view.get()); handler != backHandlers_.end() && handler->second) {
            // Run from a copy, because the action may call removeSubview, which erases the stored
            // function while it would still be running.
            auto action = handler->second;
            action();
            return true;
        }
        // A view that answers false must leave subviews_ unchanged, as the loop goes on with the
        // same iterator.
        if (!view->isHidden() && view->handleBackAction()) return true;
    }
    ViewController* top = topViewController();
    return top && top->handleBackAction();
}

// During a transition the press is dropped, and the lift then finds no touch of this id.
void Window::tap(Point location, int id) {
    touchBegan(id, location);
    touchEnded(id, location);
}

// The common path of all four phases. Recognizers run before the view, so one that recognises on
// this very event can withdraw the finger first: on a lift the view then gets a cancel instead of
// touchesEnded.
void Window::deliver(Phase phase, Touch& touch) {
    using State = GestureRecognizer::State;
    // A finger meets the views where the next frame shows them, as the finger's first contact
    // does (hitTest): rows rebuilt since the last frame are back in place for a move or a lift.
    layoutIfNeeded();
    TouchEvent event;
    event.timestamp = touch.timestamp;
    for (auto& [id, t] : touches_) event.allTouches.push_back(t.get());
    const TouchList one{&touch};
    const bool lifting = phase == Phase::Ended || phase == Phase::Cancelled;

    // 1. Gesture recognizers see the finger first, innermost view's first.
    auto recognizers = touch.recognizers_;
    for (auto& r : recognizers) {
        // Noted even for a recognizer that will not listen, since step 4 goes by these fingers to
        // tell when it may start over.
        if (phase == Phase::Began) r->touches_.push_back(&touch);
        State before = r->state_;
        // A recognizer in any other state hears nothing more until its last finger lifts and step
        // 4 puts it back to Possible. One without a view is not called.
        bool listening = r->view_ && (before == State::Possible || before == State::Began || before == State::Changed);
        if (listening) {
            switch (phase) {
            case Phase::Began: r->touchesBegan(one, event); break;
            case Phase::Moved: r->touchesMoved(one, event); break;
            case Phase::Ended: r->touchesEnded(one, event); break;
            case Phase::Cancelled: r->touchesCancelled(one, event); break;
            }
        }
        // 2. A recognizer that has just recognised takes its fingers from their views.
        bool recognised = r->state_ == State::Began || (r->state_ == State::Ended && before == State::Possible);
        // tookTouches_ lets this happen once per gesture, since a recognizer may stay in Began
        // over several events.
        if (recognised && r->cancelsTouchesInView && !r->tookTouches_) {
            r->tookTouches_ = true;
            // Takes all its fingers, not just the one of this event. The flag is cleared before
            // the call, so step 3 skips the finger and no other recognizer cancels it a second
            // time.
            for (Touch* taken : r->touches_) {
                if (!taken->deliveredToView_ || !taken->view) continue;
                taken->deliveredToView_ = false;
                auto view = taken->view;
                view->touchesCancelled({taken}, event);
            }
        }
    }

    // 3. The view under the finger.
    if (touch.deliveredToView_ && touch.view) {
        auto view = touch.view;
        switch (phase) {
        case Phase::Began: view->touchesBegan(one, event); break;
        case Phase::Moved: view->touchesMoved(one, event); break;
        case Phase::Ended: view->touchesEnded(one, event); break;
        case Phase::Cancelled: view->touchesCancelled(one, event); break;
        }
    }

    // 4. A lifted finger leaves its recognizers; one left with no finger starts over.
    if (!lifting) return;
    // With two fingers down, the first lift leaves one in touches_ and the state stands; the
    // second empties the list and resets the recognizer.
    for (auto& r : recognizers) {
        std::erase(r->touches_, &touch);
        if (!r->touches_.empty()) continue;
        r->reset();
        r->state_ = State::Possible;
        r->tookTouches_ = false;
    }
    // Destroys the Touch, so this has to stay last: `touch` must not be used after it.
    touches_.erase(touch.id);
}

// --- keyboard ---------------------------------------------------------------------------------

void Window::insertText(const std::string& utf8) {
    // The local copy keeps the field alive if handling the text moves the focus elsewhere.
    if (auto field = focused_) field->insertText(utf8);
}

void Window::deleteBackward() {
    if (auto field = focused_) field->deleteBackward();
}

void Window::returnKey() {
    if (auto field = focused_) field->returnKey();
}

bool Window::scrollWheel(Point location, Point notches) {
    // A scroll view that returns false passes the wheel to the next one outwards.
    for (View* v = hitTest(location); v; v = v->superview())
        if (auto* scroll = dynamic_cast<ScrollView*>(v); scroll && scroll->scrollWheel(notches)) return true;
    return false;
}

bool Window::pasteAt(Point location, const std::function<std::string()>& text) {
    View* hit = hitTest(location);
    while (hit && !dynamic_cast<TextField*>(hit)) hit = hit->superview();
    // The loop stops only on a TextField or on null, which is what makes the static_cast valid.
    auto* under = static_cast<TextField*>(hit);
    if (!under || !under->isEnabled()) return false;
    // What the field's actions do on taking the focus cannot pull it from under the paste.
    const auto field = std::static_pointer_cast<TextField>(under->shared_from_this());
    const std::string pasted = text();
    // The text is tested first, so an empty paste leaves the focus where it was.
    if (pasted.empty() || !field->becomeFocused()) return false;
    field->insertText(pasted);
    return true;
}

// --- drawing ----------------------------------------------------------------------------------

void Window::layoutIfNeeded() {
    for (View* layer : layers()) layer->layoutIfNeeded();
}

void Window::draw(Canvas& canvas) {
    layoutIfNeeded();
    // Keep every layer alive through the pass even if something drops it meanwhile.
    std::vector<std::shared_ptr<View>> keep;
    for (View* layer : layers()) keep.push_back(layer->weak_from_this().lock());
    // A layer that hides the whole window (the game's view in a race) hides the screens under
    // it and the window's background: they are left out, a software renderer's whole passes.
    const auto cover = std::find_if(keep.rbegin(), keep.rend(),
                                    [&](const auto& layer) { return layer && coversOpaquely(*layer, bounds()); });
    // The search runs from the top, so the highest covering layer counts. With layers 0 to 4 and
    // layer 3 covering, cover.base() points at 4 and std::prev brings it back to 3: layers 3 and 4
    // are drawn.
    auto from = keep.begin();
    if (cover == keep.rend()) canvas.fillRect(bounds(), backgroundColor);
    else from = std::prev(cover.base());
    for (auto it = from; it != keep.end(); ++it)
        if (*it) drawViewTree(**it, canvas);
}

}  // namespace platform
