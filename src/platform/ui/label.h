// A text label: one or more lines of text in a font, colour and alignment, optionally with an
// outline of a second colour around the letters.
#pragma once
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/view.h"

namespace platform {

class Label : public View {
public:
    explicit Label(Rect frame = {});
    const char* typeName() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    // Font, colours, alignment, lines and outline, as the text drawing takes them.
    TextStyle style;

    void setFont(const std::string& name, float size) {
        style.fontName = name;
        style.fontSize = size;
    }
    void setTextColor(Color color) { style.color = color; }
    void setAlignment(TextAlignment alignment) { style.alignment = alignment; }
    void setNumberOfLines(int lines) { style.numberOfLines = lines; }
    // An outline reaching `width` points outside the letters; width 0 removes it.
    void setOutline(Color color, float width, Point offset = {}) {
        style.outlineColor = color;
        style.outlineWidth = width;
        style.outlineOffset = offset;
    }

    void draw(Canvas& canvas) const override;

private:
    std::string text_;
};

}  // namespace platform
