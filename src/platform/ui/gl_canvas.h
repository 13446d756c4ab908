// The canvas on OpenGL ES 1.1: draws windows and view trees into the bound drawable of the
// current GL context, at `pixels / points` pixels per point. Images are bundle PNGs loaded as
// textures once and kept by name ("name@2x.png" preferred on screens of scale 2 or more);
// texts are rasterised with SDL2_ttf and kept as textures while they are being drawn;
// pictures made at run time are kept as textures while they live.
// Premultiplied alpha throughout. Needs a current context while it lives.
#pragma once
#include <memory>

#include "platform/ui/canvas.h"

namespace platform {

class Window;

// Where the picture lies on the drawing surface, in pixels from the surface's top left (a
// window letterboxed in a larger surface).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of `picture`'s shape centred in a surface of `surfaceWidth` x
// `surfaceHeight` pixels: the surface itself when the shapes agree, else bars on two sides.
PixelRect letterbox(Size picture, int surfaceWidth, int surfaceHeight);

class GlCanvas final : public Canvas {
public:
    GlCanvas();
    ~GlCanvas() override;  // frees its textures; the context must still be current

    // One frame: sets up a widthPx x heightPx viewport showing `points` of the screen, draws the
    // window and finishes. Read pixels (snapshot) before presenting.
    void drawWindow(Window& window, int widthPx, int heightPx);
    // The same, the window drawn into `picture` of a surfaceWidthPx x surfaceHeightPx surface
    // whose rest is black.
    void drawWindow(Window& window, PixelRect picture, int surfaceWidthPx, int surfaceHeightPx);
    void beginFrame(Size points, int widthPx, int heightPx);
    void beginFrame(Size points, PixelRect picture, int surfaceWidthPx, int surfaceHeightPx);
    void endFrame();

    size_t pictureTextureCount() const;

    void fillRect(const Rect& rect, Color color) override;
    void drawImage(const std::string& name, const Rect& rect) override;
    void drawPicture(const std::shared_ptr<const Image>& picture, const Rect& rect) override;
    std::optional<Size> imageSize(const std::string& name) override;
    void drawText(const std::string& text, const TextStyle& style, const Rect& rect) override;
    Size measureText(const std::string& text, const TextStyle& style, float maxWidth) override;
    void save() override;
    void restore() override;
    void translate(float dx, float dy) override;
    void rotate(float radians) override;
    void multiplyAlpha(float alpha) override;
    void clipTo(const Rect& rect) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
