// The OpenGL ES 1.1 context the game draws into, and the drawable it binds before each frame.
//
// One drawing code path for both backends: a desktop window (SDL2, Mesa through EGL) and a
// headless surface for tests and benchmarks (an EGL pbuffer on Mesa's software renderer).
// The game core makes the context current, binds the drawable, issues fixed-function GL ES
// 1.1 calls and presents. Depends on platform/core (Log); EGL and SDL stay inside the .cpp files.
#pragma once
#include <GLES/gl.h>

#include <memory>
#include <string>

namespace platform {

// What the game binds before drawing. We render straight into the context's own surface
// (the window's back buffer or the headless pbuffer, both RGBA8 with no depth buffer), so the
// framebuffer and the colour renderbuffer are the surface's default names, 0. GL ES 1.1 has no
// blit to copy a framebuffer object into the window, and drawing into the surface keeps the
// window and headless paths identical: glReadPixels reads exactly what is shown.
struct Drawable {
    GLuint framebuffer = 0;
    GLuint colorRenderbuffer = 0;
    int widthPx = 0;
    int heightPx = 0;
};

class GlContext {
public:
    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Makes this context current on the calling thread. False (and a log line) on failure.
    virtual bool makeCurrent() = 0;
    // Leaves no context current, when this one is.
    virtual void clearCurrent() = 0;
    virtual bool isCurrent() const = 0;
    // The context of ours made current last on this thread, or nullptr.
    static GlContext* current();

    // Shows the frame: swaps the window's buffers (the back buffer's contents are undefined
    // afterwards, so read pixels before presenting), or finishes all drawing when headless.
    virtual bool present() = 0;

    // Size of the drawing surface in pixels (a window's may change when it is resized).
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;

    virtual bool isHeadless() const = 0;

    // The SDL_Window* behind a window context, for the window host; nullptr when headless.
    virtual void* nativeWindowHandle() const { return nullptr; }
    // The window is gone from the desktop (another program destroyed it): from here on the
    // context lets go of it without a word to the window system, which would never answer about
    // it (destroying it again waits for ever for it to be unmapped); the window's GL context is
    // left as it is, for the process to end with. Nothing for a headless context.
    virtual void abandonWindow() {}

    // Address of a GL ES extension function ("glBindFramebufferOES"); the library does not
    // export those. nullptr when the driver has no such function.
    virtual void* procAddress(const char* name) const = 0;

    Drawable drawable() const { return Drawable{0, 0, pixelWidth(), pixelHeight()}; }

    // What the game screen does before each frame: makes the context current, binds the
    // drawable's framebuffer and sets the viewport to the whole surface.
    bool bindDrawable();

protected:
    GlContext() = default;
    // Backends record which of our contexts is current on this thread: the window library
    // keeps its own idea of the current context, which a headless one can make stale.
    static void noteCurrent(GlContext* context);

private:
    using BindFramebufferFn = void (*)(GLenum, GLuint);
    BindFramebufferFn bindFramebuffer_ = nullptr;
    bool lookedUpBindFramebuffer_ = false;
};

// An offscreen context with a widthPx x heightPx RGBA8 pbuffer, made current. Needs no display.
// Several may exist in one process, together or one after another. nullptr and a log line on
// failure.
std::unique_ptr<GlContext> createHeadlessContext(int widthPx, int heightPx);

// Starts the desktop's video (SDL) for windows, once a process, without loading the GL driver:
// enough for a window that shows a picture without GL. False and a log line without a display.
bool startWindowVideo();

// A resizable window of widthPx x heightPx pixels with a GL ES 1.1 context, made current. Needs a
// display (DISPLAY or WAYLAND_DISPLAY). nullptr and a log line on failure.
std::unique_ptr<GlContext> createWindowContext(const std::string& title, int widthPx, int heightPx);

}  // namespace platform
