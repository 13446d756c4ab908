/*
 * Copies fixed-function GL state into the snapshot's members and later writes it back through the
 * context current at that moment. The capture only queries GL and alters nothing there, while the
 * restore sets each saved value again whether or not it has changed. A capture must come first,
 * because a fresh snapshot holds all-zero matrices that a restore would load. Only the top matrix
 * of each stack is kept, so drawing code in between has to balance its own pushes and pops.
 */
#include "platform/gfx/gl_state.h"

namespace platform {

void GlStateSnapshot::capture() {
    for (size_t i = 0; i < kCapabilityCount; ++i) capabilities_[i] = glIsEnabled(kCapabilities[i]);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
    glGetFloatv(GL_PROJECTION_MATRIX, projection_);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview_);
    glGetFloatv(GL_TEXTURE_MATRIX, texture_);
    glGetIntegerv(GL_BLEND_SRC, &blendSource_);
    glGetIntegerv(GL_BLEND_DST, &blendDestination_);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor_);
    glGetFloatv(GL_CURRENT_COLOR, color_);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &texEnvMode_);
    glGetIntegerv(GL_FRONT_FACE, &frontFace_);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel_);
    glGetFloatv(GL_POINT_SIZE, &pointSize_);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth_);
    for (ClientArray& a : arrays_) {
        a.enabled = glIsEnabled(a.array);
        glGetPointerv(a.pointerQuery, &a.pointer);
        // Normals always have three components, so GL has no size query for them and the table
        // holds 0; their size stays at 4 and is not used by restore().
        if (a.sizeQuery) glGetIntegerv(a.sizeQuery, &a.size);
        glGetIntegerv(a.typeQuery, &a.type);
        glGetIntegerv(a.strideQuery, &a.stride);
        glGetIntegerv(a.bufferQuery, &a.buffer);
    }
}

void GlStateSnapshot::restore() const {
    for (size_t i = 0; i < kCapabilityCount; ++i)
        capabilities_[i] ? glEnable(kCapabilities[i]) : glDisable(kCapabilities[i]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection_);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(texture_);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview_);
    // glLoadMatrixf writes to whichever stack the mode selects, so the saved mode can go back only
    // after the three loads.
    glMatrixMode(static_cast<GLenum>(matrixMode_));
    glBlendFunc(static_cast<GLenum>(blendSource_), static_cast<GLenum>(blendDestination_));
    glClearColor(clearColor_[0], clearColor_[1], clearColor_[2], clearColor_[3]);
    glColor4f(color_[0], color_[1], color_[2], color_[3]);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture_));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, texEnvMode_);
    glFrontFace(static_cast<GLenum>(frontFace_));
    glShadeModel(static_cast<GLenum>(shadeModel_));
    glPointSize(pointSize_);
    glLineWidth(lineWidth_);
    for (const ClientArray& a : arrays_) {
        // A pointer is an offset into the buffer that was bound when it was given.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
        switch (a.array) {
            case GL_VERTEX_ARRAY: glVertexPointer(a.size, a.type, a.stride, a.pointer); break;
            case GL_TEXTURE_COORD_ARRAY: glTexCoordPointer(a.size, a.type, a.stride, a.pointer); break;
            case GL_COLOR_ARRAY: glColorPointer(a.size, a.type, a.stride, a.pointer); break;
            default: glNormalPointer(a.type, a.stride, a.pointer); break;
        }
        a.enabled ? glEnableClientState(a.array) : glDisableClientState(a.array);
    }
    // The loop leaves the last array's buffer bound, so the saved binding has to be put back after
    // it.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
}

}  // namespace platform
