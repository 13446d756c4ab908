// The drawing surface views draw themselves on, in their own coordinates (points). The GL ES
// renderer implements it; views never see GL, SDL or font library types.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/geometry.h"

namespace platform {

struct Image;

enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    std::string fontName = "DejaVuSans";
    float fontSize = 17;  // points
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    int numberOfLines = 1;           // 0: as many as the text needs
    Color outlineColor = Color::clear();
    float outlineWidth = 0;          // points the outline reaches outside the letters; 0 none
    Point outlineOffset;             // shift of the outline pass, e.g. {0, 1} heavier at the bottom
    // Letters filled with a vertical gradient instead of `color`: gradientBottom at the bottom
    // of the text, gradientTop at its top.
    bool gradient = false;
    Color gradientBottom = Color::black();
    Color gradientTop = Color::black();

    bool hasOutline() const { return outlineWidth > 0 && !outlineColor.isClear(); }
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void fillRect(const Rect& rect, Color color) = 0;
    // Draws the bundle image `name` ("button.png" or "button") stretched over `rect`.
    virtual void drawImage(const std::string& name, const Rect& rect) = 0;
    // Draws a picture made at run time (premultiplied pixels) stretched over `rect`. The
    // canvas may keep it as a texture while the picture lives; a changed picture must be a new
    // object.
    virtual void drawPicture(const std::shared_ptr<const Image>& picture, const Rect& rect) = 0;
    // Size in points of the bundle image `name`; nothing when it cannot be loaded.
    virtual std::optional<Size> imageSize(const std::string& name) = 0;
    // Draws `text` laid out in `rect`: wrapped to its width, centred vertically, aligned by style.
    virtual void drawText(const std::string& text, const TextStyle& style, const Rect& rect) = 0;
    // Size of `text` laid out within `maxWidth` points (0: one line, no wrapping).
    virtual Size measureText(const std::string& text, const TextStyle& style, float maxWidth) = 0;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(float dx, float dy) = 0;
    virtual void rotate(float radians) = 0;        // about the current origin
    virtual void multiplyAlpha(float alpha) = 0;   // applies to everything drawn after
    virtual void clipTo(const Rect& rect) = 0;     // intersects the current clip
    // A view that draws its content straight with GL (a game scene) tells which picture of it
    // (`version`, changed with every new one) it shows, so that no canvas takes a frame
    // showing new content for the one before. False from a canvas that only sums a frame up
    // (FrameSignature): the view then makes no GL call of its own.
    virtual bool noteContent(const void* source, long long version) { return true; }
};

}  // namespace platform
