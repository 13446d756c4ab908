// ViewController: loading, appearance and modal presentation.
#include "platform/ui/view_controller.h"

#include "platform/core/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window.h"

namespace platform {

// A transition of `window` begun: the call that ends it (once; nothing when the window has gone).
std::function<void()> beginTransitionOf(Window* window) {
    // An empty call rather than a null function, so callers can run it without a test.
    if (!window) return [] {};
    window->beginTransition();
    // The flag is shared because std::function may copy this closure, and all copies have to agree
    // that the transition has ended.
    return [window, alive = window->lifetime(), ended = std::make_shared<bool>(false)] {
        if (*ended || alive.expired()) return;
        *ended = true;
        window->endTransition();
    };
}

ViewController::ViewController(std::string layoutName) : layoutName_(std::move(layoutName)) {}

ViewController::~ViewController() {
    // The presented screen may be held elsewhere and live on, so its plain pointer back here is
    // cleared.
    if (presented_) presented_->presenting_ = nullptr;
}

View* ViewController::view() { return sharedView().get(); }

std::shared_ptr<View> ViewController::sharedView() {
    // view_ is set before viewDidLoad, so that method may call view(). An override of loadView
    // must not: with view_ still null, the call would start loading again.
    if (!view_) {
        loadView();
        // Covers an empty layout name, a missing file and a failed load alike, so callers get a
        // view in each case.
        if (!view_) view_ = std::make_shared<View>(ScreenMetrics::current().bounds());
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    if (layoutName_.empty()) return;
    auto file = findLayoutFile(layoutName_);
    if (!file) {
        logf("%s: no layout file", layoutName_.c_str());
        return;
    }
    // Passing this screen as the owner lets the loader bind outlets and look up actions here,
    // which is why they have to be registered beforehand.
    if (auto layout = loadLayoutFile(*file, this)) {
        view_ = std::move(layout->view);
        layoutObjects_ = std::move(layout->objects);
    }
}

bool ViewController::bindOutlet(const std::string& name, const std::shared_ptr<View>& view) {
    auto it = outlets_.find(name);
    if (it == outlets_.end() || !view) return false;
    // The screen's slots are plain pointers, so the view is kept here as well. A view of the wrong
    // type is not kept, but the outlet still counts as known and the result is true.
    if (it->second(*view)) outletViews_.push_back(view);
    return true;
}

void ViewController::action(const std::string& name, std::function<void()> callback) {
    // Wrapped to fit the Control::Action form, so both overloads share one table; registering a
    // name again replaces the earlier callback.
    actions_[name] = [callback = std::move(callback)](Control&) { callback(); };
}

void ViewController::action(const std::string& name, Control::Action callback) { actions_[name] = std::move(callback); }

Control::Action ViewController::actionNamed(const std::string& name) {
    auto it = actions_.find(name);
    return it == actions_.end() ? Control::Action{} : it->second;
}

std::string ViewController::layoutOwnerName() const { return layoutName_.empty() ? "screen" : layoutName_; }

// --- relations --------------------------------------------------------------------------------

NavigationController* ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller does not find itself.
    for (ViewController* p = parent_; p; p = p->parent_)
        if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
    return nullptr;
}

Window* ViewController::window() const {
    const ViewController* vc = this;
    for (;;) {
        // Only the root screen has window_ set, so others climb through their container first and
        // then through the screen presenting them.
        if (vc->window_) return vc->window_;
        if (vc->parent_) vc = vc->parent_;
        else if (vc->presenting_) vc = vc->presenting_;
        else return nullptr;
    }
}

ViewController* ViewController::presentationHost() {
    ViewController* host = this;
    while (host->parent_) host = host->parent_;
    return host;
}

// --- appearance -------------------------------------------------------------------------------

void ViewController::beginAppearance(bool appearing, bool animated) {
    // Appearing counts as on screen, so a screen can be sent away before its appearance has ended.
    // It then goes straight to Disappearing and viewDidAppear is skipped.
    if (appearing ? isOnScreen() : !isOnScreen()) return;
    loadViewIfNeeded();
    // Set before the "will" call, so isOnScreen() already gives the new answer inside it.
    appearance_ = appearing ? Appearance::Appearing : Appearance::Disappearing;
    appearanceAnimated_ = animated;
    if (appearing) viewWillAppear(animated);
    else viewWillDisappear(animated);
    if (ViewController* child = appearanceChild()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Shown;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Hidden;
        viewDidDisappear(appearanceAnimated_);
    } else {
        // Nothing was begun, or an earlier call ended it, so a second end sends nothing twice.
        return;
    }
    if (ViewController* child = appearanceChild()) child->endAppearance();
}

// --- presentation -----------------------------------------------------------------------------

void ViewController::present(std::shared_ptr<ViewController> screen, bool animated, std::function<void()> completion) {
    ViewController* host = presentationHost();
    if (!screen || screen.get() == host) return;
    if (host->presented_) {
        logf("%s: cannot present %s while it presents %s", host->layoutOwnerName().c_str(), screen->layoutOwnerName().c_str(),
             host->presented_->layoutOwnerName().c_str());
        return;
    }
    if (screen->presenting_ || screen->parent_ || screen->window_) {
        logf("%s: cannot present %s, it is already shown", host->layoutOwnerName().c_str(), screen->layoutOwnerName().c_str());
        return;
    }
    // Both links are set before the view is loaded below, so window() already works inside the new
    // screen's viewDidLoad.
    host->presented_ = screen;
    screen->presenting_ = host;

    Window* window = host->window();
    Rect full = window ? window->bounds() : ScreenMetrics::current().bounds();
    View* shown = screen->view();
    shown->setFrame(full);
    if (window) window->attachView(*shown);

    host->beginAppearance(false, animated);
    screen->beginAppearance(true, animated);

    // The closure holds the host weakly, so a running transition does not keep it alive, but holds
    // the new screen strongly until its appearance has ended.
    std::weak_ptr<ViewController> weakHost = host->weak_from_this();
    auto finish = [weakHost, screen, completion = std::move(completion)](bool) {
        if (auto h = weakHost.lock()) h->endAppearance();
        screen->endAppearance();
        if (completion) completion();
    };
    if (animated && window) {
        // Set outside the animate block, so it applies at once: with a height of 480 the view
        // starts at y = 480, just below the window, and slides up.
        shown->setFrame(full.offsetBy(0, full.size.height));
        animate(kTransitionSeconds, [&] { shown->setFrame(full); },
                [finish = std::move(finish), ended = beginTransitionOf(window)](bool done) {
                    // The window's transition ends before the "did" calls and the completion, so
                    // these can start another one.
                    ended();
                    finish(done);
                });
    } else {
        // Nothing is animated here; animate is used only to run finish, so both branches end the
        // same way.
        animate(0, {}, finish);
    }
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    ViewController* host = presentationHost();
    // If A presents B and B presents C, dismiss on A or B removes what lies above it, while on C,
    // which presents nothing, it goes back to B.
    ViewController* base = host->presented_ ? host : host->presenting_;
    if (!base) {
        // Nothing to dismiss; the caller still hears back.
        if (completion) RunLoop::main().post(std::move(completion));
        return;
    }

    std::vector<std::shared_ptr<ViewController>> leaving;
    // Ordered from the base upwards, so the last entry is the screen on top. The list also keeps
    // the screens alive while their links are cut below.
    for (auto p = base->presented_; p; p = p->presented_) leaving.push_back(p);
    std::shared_ptr<ViewController> top = leaving.back();

    // Only the top screen and the base get appearance calls; the screens between them had theirs
    // when they were covered.
    top->beginAppearance(false, animated);
    base->beginAppearance(true, animated);

    Window* window = base->window();
    for (auto& screen : leaving) screen->presenting_ = nullptr;
    for (auto& screen : leaving) screen->presented_.reset();
    base->presented_.reset();

    std::weak_ptr<ViewController> weakBase = base->weak_from_this();
    std::shared_ptr<View> topView = top->sharedView();
    Rect full = window ? window->bounds() : ScreenMetrics::current().bounds();
    // The window is held as a plain pointer, so finish tests this before each use.
    std::weak_ptr<void> windowAlive = window ? window->lifetime() : std::weak_ptr<void>{};
    auto finish = [weakBase, top, topView, full, window, windowAlive, completion = std::move(completion)](bool) {
        if (window && !windowAlive.expired()) window->removeDeparting(topView.get());
        // Unless it was presented again meanwhile, the view leaves the window and is put back
        // in place for its next presentation.
        if (!top->presenting_) {
            if (window && !windowAlive.expired()) window->detachView(*topView);
            // The slide left the frame one height below the window.
            topView->setFrame(full);
        }
        top->endAppearance();
        if (auto b = weakBase.lock()) b->endAppearance();
        if (completion) completion();
    };
    if (animated && window) {
        // The links to the screen are already cut, so the window is given the view itself for the
        // length of the slide.
        window->addDeparting(topView);
        animate(kTransitionSeconds, [&] { topView->setFrame(full.offsetBy(0, full.size.height)); },
                [finish = std::move(finish), ended = beginTransitionOf(window)](bool done) {
                    ended();
                    finish(done);
                });
    } else {
        animate(0, {}, finish);
    }
}

}  // namespace platform
