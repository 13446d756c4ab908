// Texture upload for the current GL ES context.
#include "platform/gfx/texture.h"

#include "platform/core/log.h"

namespace platform {

bool uploadTexture(const Image& image, GLuint name) {
    if (image.empty()) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Either side over the limit refuses the image before the binding changes: with a limit of
    // 4096, 4096x4096 passes and 4097x1 does not.
    if (image.width > maxSize || image.height > maxSize) {
        logf("Texture %dx%d is larger than the GL limit %d", image.width, image.height, maxSize);
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    // GL's default minifying filter reads mipmaps; with only level 0 uploaded, the texture would
    // be incomplete and draw as if untextured.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA8 rows are always a multiple of 4 bytes
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    return true;
}

GLuint createTexture(const Image& image) {
    if (image.empty()) return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!uploadTexture(image, name)) {
        // A refused image must not leak the name just generated; the caller gets 0 and has nothing
        // to delete.
        glDeleteTextures(1, &name);
        return 0;
    }
    return name;
}

}  // namespace platform
