// A push button: a title, an image and a background image for each state (normal,
// highlighted, selected, disabled; a state without its own falls back to normal). It sends
// TouchUpInside when a finger lifts inside it.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/label.h"

namespace platform {

enum class ControlState { Normal, Highlighted, Selected, Disabled };

class Button : public Control {
public:
    explicit Button(Rect frame = {});
    const char* typeName() const override { return "Button"; }

    void setTitle(const std::string& title, ControlState state = ControlState::Normal);
    void setTitleColor(Color color, ControlState state = ControlState::Normal);
    // Drawn at its own size, centred (shrunk to fit when larger than the button); with
    // scalesImageToFit, as large as the button lets it, keeping its shape.
    void setImage(const std::string& imageName, ControlState state = ControlState::Normal);
    // Stretched over the whole button.
    void setBackgroundImage(const std::string& imageName, ControlState state = ControlState::Normal);

    std::string title(ControlState state) const;
    std::string image(ControlState state) const;
    std::string backgroundImage(ControlState state) const;
    // The state the button shows now and what it shows in it.
    ControlState currentState() const;
    std::string currentTitle() const { return title(currentState()); }
    std::string currentImage() const { return image(currentState()); }

    // The label that shows the title (font and outline are set on it). A screen may remove it.
    Label* titleLabel() const { return titleLabel_.get(); }
    // Darkens the image while pressed when there is no highlighted image.
    bool adjustsImageWhenHighlighted = true;
    // The image grows to the button too (a layout that makes a picture drawn for a smaller screen
    // as large as its button; the layout attribute "scalesImageToFit": "true").
    bool scalesImageToFit = false;

    void setEnabled(bool enabled) override;
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void layoutSubviews() override;
    void draw(Canvas& canvas) const override;
    bool setLayoutAttribute(const std::string& name, const std::string& value) override;

private:
    struct StateLook {
        std::optional<std::string> title, image, background;
        std::optional<Color> titleColor;
    };
    const StateLook& look(ControlState state) const { return looks_[static_cast<size_t>(state)]; }
    void refreshTitle();

    std::array<StateLook, 4> looks_;
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace platform
