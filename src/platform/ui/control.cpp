// Control: finger tracking and target-action.
#include "platform/ui/control.h"

namespace platform {

// Turns a followed touch into highlight changes and control events, which run the actions
// registered for them. A touch is followed from an accepted beginTracking() until it ends or is
// cancelled, and the other touch handlers do nothing outside that span. Of the touches passed in,
// the first one is used.
void Control::addAction(ControlEvent event, Action action) {
    if (action) actions_.emplace_back(event, std::move(action));
}

void Control::removeActions(ControlEvent event) {
    std::erase_if(actions_, [event](const auto& entry) { return entry.first == event; });
}

void Control::sendActions(ControlEvent event) {
    auto keep = weak_from_this().lock();  // an action may remove this control from its screen
    // The matching actions are copied out first, so an action may add or remove actions without
    // upsetting the loop; one removed meanwhile still runs this time.
    std::vector<Action> due;
    for (const auto& entry : actions_)
        if (entry.first == event) due.push_back(entry.second);
    for (auto& action : due) action(*this);
}

bool Control::beginTracking(const Touch&) {
    if (!enabled_) return false;
    tracking_ = true;
    setHighlighted(true);
    return true;
}

void Control::cancelTracking() {
    tracking_ = false;
    setHighlighted(false);
}

void Control::touchUpInside() { sendActions(ControlEvent::TouchUpInside); }

void Control::touchesBegan(const TouchList& touches, const TouchEvent&) {
    if (touches.empty() || !beginTracking(*touches.front())) return;
    sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchList& touches, const TouchEvent&) {
    if (!tracking_ || touches.empty()) return;
    setHighlighted(contains(*touches.front()));
}

void Control::touchesEnded(const TouchList& touches, const TouchEvent&) {
    if (!tracking_ || touches.empty()) return;
    bool inside = contains(*touches.front());
    tracking_ = false;
    setHighlighted(false);
    // A control disabled during the touch drops its highlight but sends nothing.
    if (!enabled_) return;
    if (inside) touchUpInside();
    else sendActions(ControlEvent::TouchUpOutside);
}

void Control::touchesCancelled(const TouchList&, const TouchEvent&) {
    if (!tracking_) return;
    cancelTracking();
    sendActions(ControlEvent::TouchCancel);
}

}  // namespace platform
