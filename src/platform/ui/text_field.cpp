// TextField: focus, editing and drawing.
#include "platform/ui/text_field.h"

#include "platform/ui/window.h"

namespace platform {

// Edits a single string at its end and keeps no focus flag of its own: whether the field is being
// edited is read from its window. A tap runs through touchUpInside to becomeFocused, after which
// the text methods change text_ and report each change with sendActions. Those methods do not test
// the focus themselves, so their caller must direct input to the right field.
TextField::TextField(Rect frame) : Control(frame) {
    setBackgroundColor(Color::white());
    style.numberOfLines = 1;
}

bool TextField::isEditing() const {
    Window* w = window();
    return w && w->focusedTextField() == this;
}

bool TextField::becomeFocused() {
    Window* w = window();
    if (!w || !isEnabled()) return false;
    if (w->focusedTextField() == this) return true;
    // The window is given a shared_ptr, so the field must itself be owned by one; otherwise the
    // lock yields null.
    w->setFocusedTextField(std::static_pointer_cast<TextField>(weak_from_this().lock()));
    sendActions(ControlEvent::EditingDidBegin);
    return true;
}

void TextField::resignFocus() {
    Window* w = window();
    if (!w || w->focusedTextField() != this) return;
    w->setFocusedTextField(nullptr);
    sendActions(ControlEvent::EditingDidEnd);
}

void TextField::touchUpInside() {
    becomeFocused();
    sendActions(ControlEvent::TouchUpInside);
}

void TextField::insertText(const std::string& utf8) {
    std::string added;
    for (char c : utf8)
        if (c != '\n' && c != '\r') added += c;
    if (added.empty()) return;
    // An insertion over the limit is refused whole: with a limit of 10 bytes and 8 held, a 3-byte
    // paste adds nothing, so no character is split.
    if (maximumLength && text_.size() + added.size() > maximumLength) return;
    text_ += added;
    sendActions(ControlEvent::EditingChanged);
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    // Remove one whole UTF-8 character: continuation bytes are 10xxxxxx.
    size_t end = text_.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
    // For "a" followed by a two-byte character, end steps from 2 back to 1 and "a" remains.
    text_.erase(end);
    sendActions(ControlEvent::EditingChanged);
}

void TextField::returnKey() {
    // Holds a reference so that a handler that releases the field cannot destroy it before
    // resignFocus runs.
    auto keep = weak_from_this().lock();
    sendActions(ControlEvent::EditingDidEndOnExit);
    resignFocus();
}

void TextField::draw(Canvas& canvas) const {
    View::draw(canvas);
    Rect inner = bounds().insetBy(6, 0);
    if (!text_.empty()) {
        canvas.drawText(text_, style, inner);
    } else if (!placeholder_.empty()) {
        TextStyle faint = style;
        faint.color = Color::rgb(170, 170, 170);
        canvas.drawText(placeholder_, faint, inner);
    }
    if (isEditing()) {
        // Left-aligned text 40 wide in a field starting at x 0 puts the caret at 6 + 40 + 1 = 47.
        float width = text_.empty() ? 0 : canvas.measureText(text_, style, 0).width;
        float x = style.alignment == TextAlignment::Left ? inner.minX() + width + 1 : inner.midX() + width / 2 + 1;
        canvas.fillRect({x, inner.midY() - style.fontSize * 0.6f, 2, style.fontSize * 1.2f}, Color::rgb(50, 100, 230));
    }
}

}  // namespace platform
