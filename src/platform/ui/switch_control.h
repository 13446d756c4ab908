// An on/off switch. A tap flips it and sends ValueChanged; setting it from code sends nothing.
// It draws a plain track and knob, or, when given, a bundle image for each position (layout
// attributes "onImage" and "offImage").
#pragma once
#include <string>

#include "platform/ui/control.h"

namespace platform {

class Switch : public Control {
public:
    explicit Switch(Rect frame = {});
    const char* typeName() const override { return "Switch"; }

    bool isOn() const { return on_; }
    void setOn(bool on) { on_ = on; }
    Color onTint = Color::rgb(52, 170, 220);
    std::string onImage, offImage;

    bool setLayoutAttribute(const std::string& name, const std::string& value) override;
    void draw(Canvas& canvas) const override;

protected:
    void touchUpInside() override;

private:
    bool on_ = false;
};

}  // namespace platform
