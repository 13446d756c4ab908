// Window backend of GlContext: an SDL2 window with an OpenGL ES 1.1 context (RGBA8, double
// buffered, no depth buffer). Under X11 and Xvfb, SDL reaches Mesa through EGL for ES 1.x.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/gfx/gl_context.h"

namespace platform {
namespace {

void requestEs11Attributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Loads the GL library once, and keeps it for the life of the process, so closing the last
// window does not unload the GL driver (which would leave its allocations behind and cost a
// reload for the next window).
bool loadGlLibrary() {
    static bool loaded = false;
    if (loaded) return true;
    if (!startWindowVideo()) return false;
    // The attributes choose the GL library (ES through EGL) when it is loaded.
    requestEs11Attributes();
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        logf("Cannot load the GL library: %s", SDL_GetError());
        return false;
    }
    loaded = true;
    return true;
}

class WindowContext final : public GlContext {
public:
    WindowContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}

    ~WindowContext() override {
        clearCurrent();
        if (current() == this) noteCurrent(nullptr);
        if (abandoned_) return;  // SDL keeps what it knows of the window until the process ends
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
    }

    void abandonWindow() override {
        abandoned_ = true;
        if (current() == this) noteCurrent(nullptr);
    }

    bool makeCurrent() override {
        if (abandoned_) return false;
        // SDL skips the switch when it believes this context is current; after one of our
        // headless contexts was made current that belief is stale, so release first.
        if (current() != this && SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        if (SDL_GL_MakeCurrent(window_, context_) != 0) {
            logf("Failed to set ES context current: %s", SDL_GetError());
            return false;
        }
        noteCurrent(this);
        return true;
    }

    void clearCurrent() override {
        if (abandoned_ || !isCurrent()) return;
        SDL_GL_MakeCurrent(window_, nullptr);
        noteCurrent(nullptr);
    }

    bool isCurrent() const override { return current() == this && SDL_GL_GetCurrentContext() == context_; }

    bool present() override {
        if (!isCurrent() && !makeCurrent()) return false;
        SDL_GL_SwapWindow(window_);
        return true;
    }

    int pixelWidth() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w;
    }
    int pixelHeight() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }
    bool isHeadless() const override { return false; }
    void* nativeWindowHandle() const override { return window_; }
    void* procAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    bool abandoned_ = false;
};

}  // namespace

// SDL's video subsystem is started once and kept for the life of the process, like the GL
// library. The host may start and stop SDL as well: SDL counts the starts of each subsystem.
bool startWindowVideo() {
    static bool started = false;
    if (started) return true;
    // Straight to EGL under X11, before the video driver is made: trying GLX first would start
    // a second GL driver, with threads and memory of its own, that nothing uses (a setting of
    // the user's own still wins).
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logf("Cannot start SDL video: %s", SDL_GetError());
        return false;
    }
    // When the desktop's display does not answer, SDL goes on with an off-screen driver: a game
    // window nobody can see or close. Only a driver the user chose himself may be another.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool desktop = driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    if (!desktop && !(chosen && *chosen)) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        logError(std::string("No display answers to open the game window on (DISPLAY=") + (display ? display : "") +
                 ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + "): is its X server running?");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    started = true;
    return true;
}

std::unique_ptr<GlContext> createWindowContext(const std::string& title, int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        logf("Cannot open a window of %dx%d pixels", widthPx, heightPx);
        return nullptr;
    }
    if (!loadGlLibrary()) return nullptr;
    requestEs11Attributes();
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, widthPx,
                                          heightPx, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!window) {
        logf("Cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    // Resizable, but never so small that the picture cannot be read.
    SDL_SetWindowMinimumSize(window, std::max(1, widthPx / 4), std::max(1, heightPx / 4));
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        logf("Failed to create ES context: %s", SDL_GetError());
        SDL_DestroyWindow(window);
        return nullptr;
    }
    auto result = std::make_unique<WindowContext>(window, context);
    if (!result->makeCurrent()) return nullptr;
    // Refuse a desktop GL context handed out in place of the ES 1 one the game draws with.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::strncmp(version, "OpenGL ES-C", 11) != 0) {
        logf("The window's GL context is not OpenGL ES 1 (%s)", version ? version : "no version");
        return nullptr;
    }
    return result;
}

}  // namespace platform
