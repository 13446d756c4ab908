// Button: per-state looks and drawing.
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/ui/canvas.h"

namespace platform {

// Keeps a look per control state and shows the one that matches the control's flags. Titles and
// their colours are pushed into a child label by refreshTitle() whenever a title, colour or flag
// changes, while images are looked up afresh on each draw. Both paths get the state from
// currentState(), and texts and images missing there come from the Normal look.
Button::Button(Rect frame) : Control(frame), titleLabel_(std::make_shared<Label>(Rect{0, 0, frame.size.width, frame.size.height})) {
    titleLabel_->setAlignment(TextAlignment::Center);
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setFont("DejaVuSans-Bold", 15);
    addSubview(titleLabel_);
}

void Button::setTitle(const std::string& title, ControlState state) {
    looks_[static_cast<size_t>(state)].title = title;
    refreshTitle();
}

void Button::setTitleColor(Color color, ControlState state) {
    looks_[static_cast<size_t>(state)].titleColor = color;
    refreshTitle();
}

void Button::setImage(const std::string& imageName, ControlState state) {
    looks_[static_cast<size_t>(state)].image = imageName;
}

void Button::setBackgroundImage(const std::string& imageName, ControlState state) {
    looks_[static_cast<size_t>(state)].background = imageName;
}

// An unset title falls back to Normal, but one set to an empty string counts as set and shows
// nothing.
std::string Button::title(ControlState state) const {
    if (look(state).title) return *look(state).title;
    return look(ControlState::Normal).title.value_or("");
}

std::string Button::image(ControlState state) const {
    if (look(state).image) return *look(state).image;
    return look(ControlState::Normal).image.value_or("");
}

std::string Button::backgroundImage(ControlState state) const {
    if (look(state).background) return *look(state).background;
    return look(ControlState::Normal).background.value_or("");
}

// The flags can be on together, so the order decides: a disabled button that is also selected
// shows Disabled.
ControlState Button::currentState() const {
    if (!isEnabled()) return ControlState::Disabled;
    if (isHighlighted()) return ControlState::Highlighted;
    if (isSelected()) return ControlState::Selected;
    return ControlState::Normal;
}

// The base stores the flag first, because refreshTitle() reads it back through currentState().
void Button::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    refreshTitle();
}

void Button::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    refreshTitle();
}

void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    refreshTitle();
}

// When neither this state nor Normal has a colour, the label's own colour is left alone, so one
// set directly on the label survives.
void Button::refreshTitle() {
    ControlState state = currentState();
    titleLabel_->setText(title(state));
    if (auto color = look(state).titleColor) titleLabel_->setTextColor(*color);
    else if (auto normal = look(ControlState::Normal).titleColor) titleLabel_->setTextColor(*normal);
}

void Button::layoutSubviews() { titleLabel_->setFrame(bounds()); }

void Button::draw(Canvas& canvas) const {
    View::draw(canvas);
    ControlState state = currentState();
    Rect box = bounds();
    if (auto background = backgroundImage(state); !background.empty()) canvas.drawImage(background, box);
    std::string picture = image(state);
    if (!picture.empty()) {
        if (auto size = canvas.imageSize(picture)) {
            // The smaller ratio keeps the shape and fits both sides: a 200x50 image in a 100x50
            // button gives min(0.5, 1) = 0.5 and is shown 100x25. Raising each side to at least 1
            // avoids dividing by zero.
            float fit = std::min(box.size.width / std::max(size->width, 1.f), box.size.height / std::max(size->height, 1.f));
            // A 20x20 image in that button has a ratio of 2.5 and is held at 1 here.
            if (!scalesImageToFit) fit = std::min(fit, 1.f);
            Size shown{size->width * fit, size->height * fit};
            canvas.drawImage(picture, {box.midX() - shown.width / 2, box.midY() - shown.height / 2, shown.width, shown.height});
        }
    }
    // This checks the Highlighted look itself, without the fallback, since an image borrowed from
    // Normal gives no pressed feedback of its own.
    bool darken = state == ControlState::Highlighted && adjustsImageWhenHighlighted && !look(ControlState::Highlighted).image &&
                  !look(ControlState::Highlighted).background;
    if (darken && (!picture.empty() || !backgroundImage(state).empty())) canvas.fillRect(box, Color{0, 0, 0, 0.3f});
}

bool Button::setLayoutAttribute(const std::string& name, const std::string& value) {
    if (name != "scalesImageToFit") return Control::setLayoutAttribute(name, value);
    scalesImageToFit = value == "true";
    return true;
}

}  // namespace platform
