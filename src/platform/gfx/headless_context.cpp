// Headless backend of GlContext: an RGBA8 pbuffer with an OpenGL ES 1.x context through EGL.
//
// The display is Mesa's software device when there is one (the same pixels on every machine,
// no GPU or display needed), else the surfaceless platform, else EGL's default display.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "platform/core/log.h"
#include "platform/gfx/gl_context.h"

namespace platform {
namespace {

// Matches whole names in a space-separated list, since strstr alone would also accept a longer
// name that merely contains this one. For "EGL_EXT_platform_device" (23 characters) inside
// "EGL_EXT_platform_device_x", p[23] is '_', so the hit is refused and the search goes on after
// it. A null list counts as having no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[length] == ' ' || p[length] == '\0';
        if (startOk && endOk) return true;
    }
    return false;
}

// Folds a failed eglInitialize into EGL_NO_DISPLAY, so callers test a single value before trying
// the next kind of display.
EGLDisplay initialized(EGLDisplay display) {
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

EGLDisplay openSoftwareDevice(PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay) {
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryDeviceString =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!queryDevices || !queryDeviceString) return EGL_NO_DISPLAY;
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!queryDevices(16, devices, &count)) return EGL_NO_DISPLAY;
    // The first software device found decides: if its display cannot be initialized, later devices
    // are not tried and openDisplay() moves on. At most 16 devices are looked at.
    for (EGLint i = 0; i < count; ++i) {
        if (hasExtension(queryDeviceString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software")) {
            return initialized(getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr));
        }
    }
    return EGL_NO_DISPLAY;
}

EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    // A non-null address does not prove support, as eglGetProcAddress may return one for a
    // function that cannot be used, so the extension list is checked too.
    if (getPlatformDisplay && hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        display = openSoftwareDevice(getPlatformDisplay);
    }
    if (display == EGL_NO_DISPLAY && getPlatformDisplay &&
        hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        display = initialized(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr));
    }
    if (display == EGL_NO_DISPLAY) display = initialized(eglGetDisplay(EGL_DEFAULT_DISPLAY));
    return display;
}

// The display all headless contexts share, opened on first use and kept for the life of the
// process: terminating it while another context uses it would break that one, and Mesa's
// driver leaves allocations behind each time it is unloaded.
EGLDisplay sharedDisplay() {
    // Initialized once even when threads race here. A failure is kept as well: after
    // EGL_NO_DISPLAY, each later call in the process gets the same answer without another try.
    static const EGLDisplay display = openDisplay();
    return display;
}

// An RGBA8 pbuffer config for GL ES 1.x, with no depth or stencil buffer if one exists.
bool chooseConfig(EGLDisplay display, EGLConfig* chosen) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                             EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                             EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 64, &count) || count == 0) return false;
    *chosen = configs[0];
    // The sizes asked for are minimums and EGL sorts deeper colours first, so a config with 10-bit
    // red could lead the list. The loop takes the first with exactly 8 bits in all four channels;
    // among equals EGL puts smaller depth buffers first.
    for (EGLint i = 0; i < count; ++i) {
        EGLint r = 0, g = 0, b = 0, a = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
        if (r == 8 && g == 8 && b == 8 && a == 8) {
            *chosen = configs[i];
            return true;
        }
    }
    // With no exact match the first config stands, which still has at least 8 bits a channel.
    return true;
}

// Owns its surface and context and destroys both, but only borrows the display, which the other
// headless contexts share.
class HeadlessContext final : public GlContext {
public:
    HeadlessContext(EGLDisplay display, EGLSurface surface, EGLContext context, int width, int height)
        : display_(display), surface_(surface), context_(context), width_(width), height_(height) {}

    ~HeadlessContext() override {
        clearCurrent();
        // clearCurrent() returns early when EGL has another context current, so the record is
        // dropped here too; otherwise current() could return a destroyed object. The record is per
        // thread, so destroy the context on the thread that uses it.
        if (current() == this) noteCurrent(nullptr);
        eglDestroyContext(display_, context_);
        eglDestroySurface(display_, surface_);
    }

    bool makeCurrent() override {
        // The bound API is per-thread state in EGL, so it is set on each call in case this thread
        // has not done so yet.
        eglBindAPI(EGL_OPENGL_ES_API);
        if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
            logf("Cannot make the headless GL context current (EGL error 0x%x)", eglGetError());
            return false;
        }
        // Recorded only after success: when eglMakeCurrent fails, the previous context stays
        // current and so does its record.
        noteCurrent(this);
        return true;
    }

    void clearCurrent() override {
        // Another context that is current on this thread is left alone.
        if (eglGetCurrentContext() != context_) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (current() == this) noteCurrent(nullptr);
    }

    bool isCurrent() const override { return eglGetCurrentContext() == context_; }

    bool present() override {
        // glFinish acts on the current context, so this one is made current first, and it stays
        // current afterwards.
        if (!isCurrent() && !makeCurrent()) return false;
        glFinish();
        return true;
    }

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    bool isHeadless() const override { return true; }
    void* procAddress(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

private:
    EGLDisplay display_;
    EGLSurface surface_;
    EGLContext context_;
    int width_;
    int height_;
};

}  // namespace

// Builds in the order EGL needs: display, config, surface, context. Each failure logs its reason
// and releases what was made so far, except the shared display.
std::unique_ptr<GlContext> createHeadlessContext(int widthPx, int heightPx) {
    if (widthPx <= 0 || heightPx <= 0) {
        logf("Cannot make a headless GL context of %dx%d pixels", widthPx, heightPx);
        return nullptr;
    }
    const EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY) {
        logLine("Cannot open an EGL display for headless drawing");
        return nullptr;
    }
    // eglCreateContext makes a context for the API bound at the time, so this has to come before
    // it.
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLConfig config = nullptr;
    if (!chooseConfig(display, &config)) {
        logLine("No EGL config for an RGBA8 OpenGL ES 1 pbuffer");
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, widthPx, EGL_HEIGHT, heightPx, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        logf("Cannot make a %dx%d pbuffer (EGL error 0x%x)", widthPx, heightPx, eglGetError());
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        // The error is read before the surface is destroyed, since each EGL call replaces the
        // stored error code.
        logf("Failed to create ES context (EGL error 0x%x)", eglGetError());
        // No HeadlessContext owns the surface yet, so it is released by hand.
        eglDestroySurface(display, surface);
        return nullptr;
    }
    auto result = std::make_unique<HeadlessContext>(display, surface, context, widthPx, heightPx);
    // From here the object owns both handles, and returning early destroys them through its
    // destructor.
    if (!result->makeCurrent()) return nullptr;
    return result;
}

}  // namespace platform
