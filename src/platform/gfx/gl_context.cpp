// Backend-independent part of the GL context: binding the drawable, tracking the current one.
#include "platform/gfx/gl_context.h"

#include <GLES/glext.h>

namespace platform {
namespace {
thread_local GlContext* currentContext = nullptr;
}

GlContext* GlContext::current() { return currentContext; }

void GlContext::noteCurrent(GlContext* context) { currentContext = context; }

bool GlContext::bindDrawable() {
    if (!makeCurrent()) return false;
    if (!lookedUpBindFramebuffer_) {
        bindFramebuffer_ = reinterpret_cast<BindFramebufferFn>(procAddress("glBindFramebufferOES"));
        lookedUpBindFramebuffer_ = true;
    }
    const Drawable d = drawable();
    // Game code may have left a framebuffer object of its own bound.
    if (bindFramebuffer_) bindFramebuffer_(GL_FRAMEBUFFER_OES, d.framebuffer);
    glViewport(0, 0, d.widthPx, d.heightPx);
    return true;
}

}  // namespace platform
