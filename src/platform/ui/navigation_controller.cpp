// NavigationController: the stack and its transitions.
#include "platform/ui/navigation_controller.h"

#include "platform/ui/animation.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

// Keeps a stack of screens and swaps the top one's view into a container view. Pushing and popping
// change the stack first and then hand the old and new screens to transition, so topViewController
// already names the incoming screen while the views move. Until the controller's view is loaded
// only the stack changes, and loadView later shows whatever is on top. On screen, appearance calls
// open before the views move and close in a completion callback, which looks at the stack again
// because another push or pop may have happened during the slide.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (!root) return;
    root->setParent(this);
    stack_.push_back(std::move(root));
}

NavigationController::~NavigationController() {
    // Callers may still hold these screens, so their pointer back to this controller is cleared
    // before it dangles.
    for (auto& screen : stack_) screen->setParent(nullptr);
}

void NavigationController::loadView() {
    auto container = std::make_shared<View>(ScreenMetrics::current().bounds());
    container->clipsToBounds = true;
    setView(container);
    if (auto* top = topViewController()) {
        top->view()->setFrame(container->bounds());
        container->addSubview(top->sharedView());
    }
}

void NavigationController::push(std::shared_ptr<ViewController> screen, bool animated) {
    // Each screen in a stack has a parent, so this test also refuses a screen pushed twice.
    if (!screen || screen->parent() || screen->presentingViewController()) {
        logLine("navigation: cannot push a screen that is already shown");
        return;
    }
    std::shared_ptr<ViewController> outgoing = stack_.empty() ? nullptr : stack_.back();
    screen->setParent(this);
    stack_.push_back(screen);
    transition(outgoing, screen, animated, true);
}

std::shared_ptr<ViewController> NavigationController::pop(bool animated) {
    if (stack_.size() < 2) return nullptr;
    auto outgoing = stack_.back();
    stack_.pop_back();
    transition(outgoing, stack_.back(), animated, false);
    // Cleared only after transition, so the outgoing screen still has its parent when its
    // disappearance begins.
    outgoing->setParent(nullptr);
    return outgoing;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRoot(bool animated) {
    if (stack_.size() < 2) return {};
    // With root, A, B on the stack this copies A and B, and B, the last, is the one that slides
    // out.
    std::vector<std::shared_ptr<ViewController>> removed(stack_.begin() + 1, stack_.end());
    stack_.resize(1);
    transition(removed.back(), stack_.front(), animated, false);
    for (auto& screen : removed) screen->setParent(nullptr);
    return removed;
}

void NavigationController::transition(const std::shared_ptr<ViewController>& outgoing,
                                      const std::shared_ptr<ViewController>& incoming, bool animated, bool fromRight) {
    if (!isViewLoaded()) return;  // loadView will show the top screen
    View* container = view();
    Rect box = container->bounds();
    const bool onScreen = isOnScreen();
    incoming->loadViewIfNeeded();

    if (onScreen) {
        if (outgoing) outgoing->beginAppearance(false, animated);
        incoming->beginAppearance(true, animated);
    }
    auto incomingView = incoming->sharedView();
    std::shared_ptr<View> outgoingView = outgoing ? outgoing->sharedView() : nullptr;
    container->addSubview(incomingView);

    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The shared pointers keep both screens alive until the end, even one already popped; the
    // controller is held weakly so that a running slide does not prolong its life.
    auto finish = [weakSelf, outgoing, incoming, outgoingView, onScreen, box](bool) {
        // The outgoing view leaves unless its screen has come back on top meanwhile.
        auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
        if (outgoingView && (!self || self->topViewController() != outgoing.get())) {
            outgoingView->removeFromSuperview();
            outgoingView->setFrame(box);
        }
        if (onScreen) {
            if (outgoing) outgoing->endAppearance();
            incoming->endAppearance();
        }
    };
    if (animated && onScreen) {
        // For a box 480 wide at x 0, a push starts the incoming view at 480 and ends the outgoing
        // one at -480; a pop mirrors this.
        float dx = fromRight ? box.size.width : -box.size.width;
        incomingView->setFrame(box.offsetBy(dx, 0));
        animate(kTransitionSeconds, [&] {
            incomingView->setFrame(box);
            if (outgoingView) outgoingView->setFrame(box.offsetBy(-dx, 0));
        }, [finish = std::move(finish), ended = beginTransitionOf(window())](bool done) {
            ended();
            finish(done);
        });
    } else {
        incomingView->setFrame(box);
        if (outgoingView) outgoingView->removeFromSuperview();
        // Passing finish through animate keeps the end-of-appearance calls on the same completion
        // path as a slide.
        animate(0, {}, finish);
    }
}

}  // namespace platform
