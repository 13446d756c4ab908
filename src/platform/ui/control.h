// Controls: views that follow a finger themselves and send actions for control events
// (touch down, touch up inside, value changed...). Buttons, switches and text fields are controls.
#pragma once
#include <functional>
#include <vector>

#include "platform/ui/view.h"

namespace platform {

enum class ControlEvent {
    TouchDown,
    TouchUpInside,
    TouchUpOutside,
    TouchCancel,
    ValueChanged,
    EditingDidBegin,
    EditingChanged,
    EditingDidEnd,
    EditingDidEndOnExit,
};

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using View::View;
    const char* typeName() const override { return "Control"; }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }

    void addAction(ControlEvent event, Action action);
    void removeActions(ControlEvent event);
    // Runs the actions registered for `event`, in the order they were added.
    void sendActions(ControlEvent event);

    // Follow a finger by hand (touch helpers that take touches from a scroll view use these):
    // begin shows the control pressed; cancel lets it go without any action.
    virtual bool beginTracking(const Touch& touch);
    virtual void cancelTracking();

    void touchesBegan(const TouchList& touches, const TouchEvent& event) override;
    void touchesMoved(const TouchList& touches, const TouchEvent& event) override;
    void touchesEnded(const TouchList& touches, const TouchEvent& event) override;
    void touchesCancelled(const TouchList& touches, const TouchEvent& event) override;

protected:
    // A finger lifted inside an enabled control; the base sends TouchUpInside.
    virtual void touchUpInside();

private:
    bool contains(const Touch& touch) const { return bounds().contains(touch.locationIn(this)); }
    std::vector<std::pair<ControlEvent, Action>> actions_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool selected_ = false;
    bool tracking_ = false;
};

}  // namespace platform
