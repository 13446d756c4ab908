// A navigation controller: a stack of screens of which the top one fills the controller's view.
// Pushing and popping give the screens involved their appear and disappear calls when the
// controller is on screen; the "did" calls come at the end of the slide, on the run loop.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace platform {

class NavigationController : public ViewController {
public:
    explicit NavigationController(std::shared_ptr<ViewController> root);
    ~NavigationController() override;

    void push(std::shared_ptr<ViewController> screen, bool animated);
    // Removes the top screen (never the root); returns it, or nullptr when only the root is left.
    std::shared_ptr<ViewController> pop(bool animated);
    // Removes everything above the root; returns what was removed, bottom first.
    std::vector<std::shared_ptr<ViewController>> popToRoot(bool animated);

    ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }

    void loadView() override;

protected:
    ViewController* appearanceChild() const override { return topViewController(); }

private:
    // Shows `incoming` in place of `outgoing`; `fromRight` slides it in from the right.
    void transition(const std::shared_ptr<ViewController>& outgoing, const std::shared_ptr<ViewController>& incoming,
                    bool animated, bool fromRight);
    std::vector<std::shared_ptr<ViewController>> stack_;
};

}  // namespace platform
