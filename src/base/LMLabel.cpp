/*
 * Draws a text over an outline, optionally filled with a gradient. Layout attributes and setters
 * only store settings; drawingStyle() combines them with the label's base style at each draw, so a
 * change needs no further step to enter the style.
 */
#include "base/LMLabel.h"

#include <sstream>

#include "platform/ui/layout_loader.h"

LMLabel::LMLabel(platform::Rect frame) : Label(frame) { setBackgroundColor(platform::Color::clear()); }

platform::Color LMLabel::outlineColor() const {
    if (outlineColor_) return *outlineColor_;
    // A label laid out with the label's own outline colour keeps it.
    if (!style.outlineColor.isClear()) return style.outlineColor;
    return platform::Color::black();
}

platform::TextStyle LMLabel::drawingStyle() const {
    // The changes go into a copy, so the label's own style stays as the layout set it.
    platform::TextStyle s = style;
    s.outlineColor = outlineColor();
    s.outlineWidth = kOutlineWidth;
    s.outlineOffset = {0, drawThickerOutlineBottom ? 0.f : 1.f};
    s.gradient = drawGradient;
    if (drawGradient) {
        const auto& c = gradientColors_;
        s.gradientBottom = {c[0], c[1], c[2], c[3]};
        s.gradientTop = {c[4], c[5], c[6], c[7]};
    }
    return s;
}

void LMLabel::draw(platform::Canvas& canvas) const {
    // Calling View's draw passes over Label's, leaving the text to be drawn here with the combined
    // style.
    View::draw(canvas);
    if (!text().empty()) canvas.drawText(text(), drawingStyle(), bounds());
}

bool LMLabel::setLayoutAttribute(const std::string& name, const std::string& value) {
    const bool yes = value == "true" || value == "YES" || value == "1";
    if (name == "drawOutline") drawOutline = yes;
    else if (name == "drawThickerOutlineBottom") drawThickerOutlineBottom = yes;
    else if (name == "drawGradient") drawGradient = yes;
    else if (name == "outlineColor") {
        auto c = platform::colorFromLayoutText(value);
        if (!c) return false;
        outlineColor_ = *c;
    } else if (name == "gradientColors") {
        std::istringstream in(value);
        std::array<float, 8> c{};
        for (float& v : c) {
            in >> v;
            if (in.peek() == ',') in.get();
        }
        // Reading the last number reaches the end of the text, and peek() there sets the fail
        // state, so failure at the end is accepted. "red" fails earlier and is refused; "1,0"
        // passes with the other six at 0.
        if (!in && !in.eof()) return false;
        gradientColors_ = c;
    } else {
        return Label::setLayoutAttribute(name, value);
    }
    return true;
}
