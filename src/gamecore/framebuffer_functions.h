// The framebuffer-object functions of GL ES 1.1 (an extension: the library does not export
// them), looked up once through a context: the game view's framebuffer and the level's kept sky
// use them.
#pragma once
#include <GLES/gl.h>
#include <GLES/glext.h>

namespace platform {
class GlContext;
}

struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSOESPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC del = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC texture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC status = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVOESPROC attachment = nullptr;
    bool ok() const { return gen && del && bind && texture2D && status && attachment; }
};

FramebufferFunctions funcoesDeFramebuffer(platform::GlContext& context);
