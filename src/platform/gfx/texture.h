// Turning images into GL ES textures: RGBA8 premultiplied pixels, linear filtering without
// mipmaps, clamped to the edge. Needs a current GL context.
#pragma once
#include <GLES/gl.h>

#include "platform/gfx/image.h"

namespace platform {

// Binds texture `name` and uploads `image` as its level 0. An empty image changes nothing;
// one larger than the driver allows is refused with a log line. True when uploaded.
bool uploadTexture(const Image& image, GLuint name);

// Generates a texture name and uploads `image` into it; 0 when nothing was uploaded.
GLuint createTexture(const Image& image);

}  // namespace platform
