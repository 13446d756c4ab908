// Switch: flipping and drawing (a track in the tint when on, grey when off, and a white knob).
#include "platform/ui/switch_control.h"

#include "platform/ui/canvas.h"

namespace platform {

// Keeps an on/off state that a tap flips and announces through control events, and draws it as a
// picture or as a plain track and knob.
Switch::Switch(Rect frame) : Control(frame) {}

void Switch::touchUpInside() {
    // Flipped before either event is sent, so handlers of both read the new state.
    on_ = !on_;
    sendActions(ControlEvent::ValueChanged);
    sendActions(ControlEvent::TouchUpInside);
}

bool Switch::setLayoutAttribute(const std::string& name, const std::string& value) {
    if (name == "onImage") onImage = value;
    else if (name == "offImage") offImage = value;
    else return Control::setLayoutAttribute(name, value);
    return true;
}

void Switch::draw(Canvas& canvas) const {
    View::draw(canvas);
    Rect box = bounds();
    // The choice is made per position: with only onImage set, the off position still gets the
    // drawn track.
    if (const std::string& picture = on_ ? onImage : offImage; !picture.empty()) {
        canvas.drawImage(picture, box);
        if (isHighlighted()) canvas.fillRect(box, Color{0, 0, 0, 0.2f});
        return;
    }
    canvas.fillRect(box, on_ ? onTint : Color::rgb(200, 200, 200));
    // In a 50 x 30 box the knob is 26 square, at x 22 when on and 2 when off.
    float knob = box.size.height - 4;
    float x = on_ ? box.maxX() - 2 - knob : box.minX() + 2;
    canvas.fillRect({x, box.minY() + 2, knob, knob}, isHighlighted() ? Color::rgb(225, 225, 225) : Color::white());
}

}  // namespace platform
