// LMLabel: the game's title text. A label whose letters are filled with the text colour or with
// a vertical two-colour gradient, and drawn over an outline 1.5 points wide in a second colour,
// the outline set 1 point lower (heavier under the letters) unless drawThickerOutlineBottom asks
// for an even one. Every LMLabel on the game's screens keeps its outline; drawOutline is kept
// for the buttons that set it.
//
// Placed in layout files as "LMLabel" with the label keys; the outline colour is the label's
// "outlineColor" (or the "outlineColor" attribute), black when none is given. Attributes:
// "drawThickerOutlineBottom", "drawGradient", "drawOutline" ("true"/"false") and
// "gradientColors" (eight numbers 0 to 1: red, green, blue, alpha of the bottom colour, then of
// the top colour).
// Depends on: platform ui.
#pragma once
#include <array>
#include <optional>

#include "platform/ui/label.h"

class LMLabel : public platform::Label {
public:
    explicit LMLabel(platform::Rect frame = {});
    const char* typeName() const override { return "LMLabel"; }

    // Components 0 to 3 the first (bottom) colour, 4 to 7 the second (top).
    void setGradientColors(const std::array<float, 8>& colors) { gradientColors_ = colors; }
    const std::array<float, 8>& gradientColors() const { return gradientColors_; }

    bool drawOutline = false;
    bool drawThickerOutlineBottom = false;
    bool drawGradient = false;
    void setOutlineColor(platform::Color color) { outlineColor_ = color; }
    // The colour the outline is drawn in.
    platform::Color outlineColor() const;

    // The text style the label draws with: its own with the outline and the gradient applied.
    platform::TextStyle drawingStyle() const;

    void draw(platform::Canvas& canvas) const override;
    bool setLayoutAttribute(const std::string& name, const std::string& value) override;

    static constexpr float kOutlineWidth = 1.5f;  // half of the 3-point stroke lies outside the letters

private:
    std::array<float, 8> gradientColors_{};
    std::optional<platform::Color> outlineColor_;
};
