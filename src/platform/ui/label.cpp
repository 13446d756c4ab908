// Label drawing.
#include "platform/ui/label.h"

namespace platform {

// User interaction starts off; applyView() keeps that unless the layout sets "userInteraction".
Label::Label(Rect frame) : View(frame) { userInteractionEnabled = false; }

void Label::draw(Canvas& canvas) const {
    View::draw(canvas);
    if (!text_.empty()) canvas.drawText(text_, style, bounds());
}

}  // namespace platform
