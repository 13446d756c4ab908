// LMButton: a button that shows its caption through an outlined LMLabel laid over it. The
// caption is copied from the button's own title once, when the button is made (for a layout,
// once its keys are applied), and the button's own title label is taken away, so a later
// setTitle does not change what shows: the caption is changed through titleWithOutline.
//
// Placed in layout files as "LMButton" with the button keys; attributes "outlineColor" and
// "drawThickerOutlineBottom" go to the label.
// Depends on: LMLabel, platform ui.
#pragma once
#include <memory>
#include <optional>

#include "base/LMLabel.h"
#include "platform/ui/button.h"

class LMButton : public platform::Button {
public:
    // A button made in code (initWithFrame:): set up at once.
    static std::shared_ptr<LMButton> make(platform::Rect frame);
    // A button made by a layout; set up when the layout wakes it.
    explicit LMButton(platform::Rect frame = {});
    const char* typeName() const override { return "LMButton"; }

    std::shared_ptr<LMLabel> titleWithOutline;
    bool drawOutline = false;
    bool drawThickerOutlineBottom = false;
    std::optional<platform::Color> outlineColor;

    // Makes the caption's label from the button's title (when there is none yet) and takes the
    // button's own title label away.
    void setup();
    // Hands the outline settings to the caption's label.
    void setupLabelProperties();

    void awakeFromLayout() override;
    bool setLayoutAttribute(const std::string& name, const std::string& value) override;
};
