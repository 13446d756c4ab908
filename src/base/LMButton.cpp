/*
 * Replaces the button's own caption with an outlined label of the same size, style and text. Both
 * ways of making a button end in setup(), which builds the label once and then removes the
 * original; the outline settings stay on the button until setupLabelProperties() copies them over.
 */
#include "base/LMButton.h"

#include "platform/ui/layout_loader.h"

std::shared_ptr<LMButton> LMButton::make(platform::Rect frame) {
    auto button = std::make_shared<LMButton>(frame);
    button->setup();
    return button;
}

LMButton::LMButton(platform::Rect frame) : Button(frame) {}

void LMButton::setup() {
    // 1.
    if (!titleWithOutline) {
        const platform::Label& own = *titleLabel();
        titleWithOutline = std::make_shared<LMLabel>(platform::Rect{0, 0, frame().size.width, frame().size.height});
        titleWithOutline->style = own.style;
        titleWithOutline->setText(currentTitle());
        titleWithOutline->setAlignment(platform::TextAlignment::Center);
        titleWithOutline->setBackgroundColor(platform::Color::clear());
        setupLabelProperties();
        addSubview(titleWithOutline);
    }
    // 2.
    titleLabel()->removeFromSuperview();
}

void LMButton::setupLabelProperties() {
    // Settings may arrive before the label exists; they wait in the fields until setup() calls
    // this again.
    if (!titleWithOutline) return;
    if (outlineColor) titleWithOutline->setOutlineColor(*outlineColor);
    titleWithOutline->drawOutline = true;
    titleWithOutline->drawThickerOutlineBottom = drawThickerOutlineBottom;
}

void LMButton::awakeFromLayout() {
    Button::awakeFromLayout();
    setup();
    // setup() hands the settings over only when it makes the label, so this call covers a label
    // that was already there.
    setupLabelProperties();
}

bool LMButton::setLayoutAttribute(const std::string& name, const std::string& value) {
    if (name == "drawOutline") drawOutline = value == "true";
    else if (name == "drawThickerOutlineBottom") drawThickerOutlineBottom = value == "true";
    else if (name == "outlineColor") {
        outlineColor = platform::colorFromLayoutText(value);
        // An unreadable colour leaves outlineColor empty, and the label then picks its own.
        if (!outlineColor) return false;
    } else {
        return Button::setLayoutAttribute(name, value);
    }
    return true;
}
