// The frame signature: a canvas that draws nothing and sums up everything a frame would draw
// (every call with its values, in order) in one 64-bit number. Two frames with the same
// signature show the same picture, so a host that finds the signature of the frame on screen
// need not draw it again: an idle screen rests instead of drawing the same picture 60 times
// a second. Measuring (text and image sizes) is asked of the canvas that really draws.
// A picture made at run time counts by its identity: a new object is a new picture, even one
// that took the address of a freed one.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "platform/ui/canvas.h"
#include "platform/ui/gl_canvas.h"

namespace platform {

class Window;

class FrameSignature final : public Canvas {
public:
    explicit FrameSignature(Canvas& measurer) : measurer_(measurer) {}

    // The signature of `window` drawn now into `picture` of a surface of `surfaceWidthPx` x
    // `surfaceHeightPx` pixels (as GlCanvas::drawWindow draws it).
    std::uint64_t of(Window& window, PixelRect picture, int surfaceWidthPx, int surfaceHeightPx);

    void fillRect(const Rect& rect, Color color) override;
    void drawImage(const std::string& name, const Rect& rect) override;
    void drawPicture(const std::shared_ptr<const Image>& picture, const Rect& rect) override;
    std::optional<Size> imageSize(const std::string& name) override { return measurer_.imageSize(name); }
    void drawText(const std::string& text, const TextStyle& style, const Rect& rect) override;
    Size measureText(const std::string& text, const TextStyle& style, float maxWidth) override {
        return measurer_.measureText(text, style, maxWidth);
    }
    void save() override { add('s'); }
    void restore() override { add('r'); }
    void translate(float dx, float dy) override;
    void rotate(float radians) override;
    void multiplyAlpha(float alpha) override;
    void clipTo(const Rect& rect) override;
    bool noteContent(const void* source, long long version) override;

private:
    void add(const void* bytes, size_t size);
    void add(char tag) { add(&tag, 1); }
    void add(float value) { add(&value, sizeof value); }
    void add(long long value) { add(&value, sizeof value); }
    void add(const std::string& text);
    void add(const Rect& rect);
    void add(Color color);

    Canvas& measurer_;
    std::uint64_t hash_ = 0;
    // Pictures seen, by address, with the number each was given when first seen.
    std::map<const Image*, std::pair<std::weak_ptr<const Image>, long long>> pictures_;
    long long nextPicture_ = 1;
};

}  // namespace platform
