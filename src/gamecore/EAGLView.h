// EAGLView: the game screen's GL surface. The scene is drawn into this view's own framebuffer
// (a colour texture the size of the view in pixels, no depth buffer), and presenting it hands
// the finished frame to the window, which shows it under the screen's labels and buttons at
// its next refresh, the way the phone composes a GL layer. The GL context is the one the
// window draws with; the view does not own it.
//
// The window draws its labels and buttons with the same context; its canvas puts back the GL
// state it found when it is done, so the scene finds the state it left, as it would in a
// context of its own.
// Depends on: platform gfx (GlContext), platform ui (View). GL stays in EAGLView.cpp.
#pragma once
#include <functional>
#include <memory>

#include "platform/ui/view.h"

namespace platform {
class GlContext;
}

class EAGLView : public platform::View {
public:
    explicit EAGLView(platform::Rect frame = {});
    ~EAGLView() override;
    const char* typeName() const override { return "EAGLView"; }

    platform::GlContext* context() const { return context_; }
    // A new context drops the framebuffer made in the old one.
    void setContext(platform::GlContext* context);

    void createFramebuffer();
    void deleteFramebuffer();
    // Makes the context current, creates the framebuffer when missing, binds it and sets the
    // viewport to the whole framebuffer. False without a context or a framebuffer.
    bool setFramebuffer();
    // Hands the frame drawn since setFramebuffer to the window and binds the window's own
    // drawable again. False without a context.
    bool presentFramebuffer();

    int framebufferWidth() const { return framebufferWidth_; }
    int framebufferHeight() const { return framebufferHeight_; }
    unsigned defaultFramebuffer() const { return defaultFramebuffer_; }
    unsigned colorRenderbuffer() const { return colorRenderbuffer_; }
    int framesPresented() const { return framesPresented_; }

    // The next frame re-creates the framebuffer at the view's new size.
    void layoutSubviews() override;
    // Shows the last presented frame (black before the first one).
    void draw(platform::Canvas& canvas) const override;
    // Black under the frame, whatever the background colour.
    bool drawsOpaqueBounds() const override { return true; }

    // Registers the type with the layout loader ("type": "EAGLView").
    static void registerLayoutType();

    // Fingers on the surface (or on a view over it that does not take them) go to the screen.
    // A cancelled finger counts as lifted.
    using TouchHandler = std::function<void(const platform::TouchList&, const platform::TouchEvent&)>;
    TouchHandler onTouchesBegan;
    TouchHandler onTouchesEnded;
    void touchesBegan(const platform::TouchList& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchList& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchList& touches, const platform::TouchEvent& event) override;

private:
    bool contextUsable() const;
    // Whether the view, drawn at `origin` with `size` (window points), lands on the window's
    // pixels one texel a pixel: the window's scale is the framebuffer's and the view starts at a
    // whole pixel.
    bool showsPixelForPixel(platform::Point origin, platform::Size size) const;

    platform::GlContext* context_ = nullptr;
    std::weak_ptr<void> contextLifetime_;  // the window drawing with the context
    bool hasLifetime_ = false;
    int framebufferWidth_ = 0;
    int framebufferHeight_ = 0;
    unsigned defaultFramebuffer_ = 0;
    unsigned colorRenderbuffer_ = 0;  // the colour texture the window composes
    int framesPresented_ = 0;
    mutable int filter_ = 0;  // the colour texture's filter as last set
};
