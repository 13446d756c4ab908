// A one-line text entry. A tap makes it the window's focused field; the host then feeds it the
// keyboard's text (insertText, deleteBackward, returnKey) through the window. Every change
// sends EditingChanged; the return key sends EditingDidEndOnExit and gives up the focus.
#pragma once
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/control.h"

namespace platform {

class TextField : public Control {
public:
    explicit TextField(Rect frame = {});
    const char* typeName() const override { return "TextField"; }

    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    TextStyle style;
    size_t maximumLength = 0;  // 0: no limit (in bytes of UTF-8)

    bool isEditing() const;
    bool becomeFocused();
    void resignFocus();

    // Keyboard input while focused (UTF-8 text; a character at a time or pasted text).
    void insertText(const std::string& utf8);
    void deleteBackward();
    void returnKey();

    void draw(Canvas& canvas) const override;

protected:
    void touchUpInside() override;

private:
    std::string text_;
    std::string placeholder_;
};

}  // namespace platform
