// A snapshot of the GL ES 1.1 fixed-function state a drawing pass may change: capabilities,
// the three matrices, blending, colours, bound texture and buffers, texture environment,
// and the client arrays with their pointers. Code that draws into a context someone else also
// draws with (the window's canvas over the game's scene) captures it first and restores it
// when done, so each finds the state it left. Needs the context current.
#pragma once
#include <GLES/gl.h>

#include <cstddef>

namespace platform {

class GlStateSnapshot {
public:
    void capture();
    void restore() const;

private:
    struct ClientArray {
        GLenum array;  // GL_VERTEX_ARRAY ...
        GLenum pointerQuery, sizeQuery, typeQuery, strideQuery, bufferQuery;
        GLboolean enabled = GL_FALSE;
        GLint size = 4, type = GL_FLOAT, stride = 0, buffer = 0;
        void* pointer = nullptr;
    };
    static constexpr GLenum kCapabilities[] = {GL_BLEND,        GL_TEXTURE_2D,   GL_ALPHA_TEST,   GL_DEPTH_TEST,
                                               GL_CULL_FACE,    GL_DITHER,       GL_FOG,          GL_LIGHTING,
                                               GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_POINT_SMOOTH, GL_LINE_SMOOTH};
    static constexpr size_t kCapabilityCount = sizeof(kCapabilities) / sizeof(kCapabilities[0]);

    GLboolean capabilities_[kCapabilityCount] = {};
    GLfloat projection_[16] = {}, modelview_[16] = {}, texture_[16] = {};
    GLint matrixMode_ = GL_MODELVIEW;
    GLint blendSource_ = GL_ONE, blendDestination_ = GL_ZERO;
    GLfloat clearColor_[4] = {0, 0, 0, 0};
    GLfloat color_[4] = {1, 1, 1, 1};
    GLint boundTexture_ = 0, arrayBuffer_ = 0, elementBuffer_ = 0;
    GLint texEnvMode_ = GL_MODULATE, frontFace_ = GL_CCW, shadeModel_ = GL_SMOOTH;
    GLfloat pointSize_ = 1, lineWidth_ = 1;
    ClientArray arrays_[4] = {
        {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
         GL_VERTEX_ARRAY_BUFFER_BINDING},
        {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
         GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING},
        {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
         GL_COLOR_ARRAY_BUFFER_BINDING},
        {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
         GL_NORMAL_ARRAY_BUFFER_BINDING},
    };
};

}  // namespace platform
