// The headless GL ES 1.1 context: drawing a textured, blended scene and reading it back,
// several contexts in one process, texture upload limits.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "gfx_test_support.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/gfx/texture.h"

using namespace platform;

namespace {

// Reads from the context that is current, with y counted from the bottom. The array starts as
// zeros, so a read that fails shows alpha 0 and can't match the opaque colours the tests expect.
std::array<std::uint8_t, 4> pixelAt(int x, int y) {
    std::array<std::uint8_t, 4> px{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

void clearTo(GLfloat r, GLfloat g, GLfloat b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

// Takes the whole path once: create, bind, upload, draw, read back, present. GL calls need a
// current context, so a failed creation or bind ends the test at once.
TEST(HeadlessContext, DrawsTexturedQuadsWithPremultipliedBlending) {
    auto context = createHeadlessContext(64, 64);
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->isHeadless());
    EXPECT_EQ(context->nativeWindowHandle(), nullptr);
    ASSERT_TRUE(context->bindDrawable());
    const Drawable drawable = context->drawable();
    EXPECT_EQ(drawable.framebuffer, 0u);
    EXPECT_EQ(drawable.widthPx, 64);
    EXPECT_EQ(drawable.heightPx, 64);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_TRUE(version.starts_with("OpenGL ES-CM 1.1")) << version;

    GLuint texture = createTexture(gfxtest::quadrantTexture());
    ASSERT_NE(texture, 0u);
    gfxtest::drawScene(64, 64, texture);
    // The frame is read before present(), because presenting may leave the content of the drawing
    // surface undefined.
    Image frame = snapshot(drawable);
    EXPECT_TRUE(context->present());
    gfxtest::expectProbes(frame, gfxtest::sceneProbes(64));
    glDeleteTextures(1, &texture);
    // GL keeps an error flag until it is read, so this one check at the end also catches errors
    // raised by earlier calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(HeadlessContext, SeveralLiveTogetherAndOneAfterAnother) {
    auto first = createHeadlessContext(32, 16);
    ASSERT_TRUE(first);
    // No makeCurrent() comes before this, so the clear relies on a new context being current as
    // soon as it is created. The same holds for second and third.
    clearTo(1, 0, 0);
    auto second = createHeadlessContext(8, 8);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isCurrent());
    EXPECT_FALSE(first->isCurrent());
    EXPECT_EQ(GlContext::current(), second.get());
    clearTo(0, 1, 0);

    ASSERT_TRUE(first->makeCurrent());
    // (31, 15) is the far corner of the 32x16 surface. It would lie outside the 8x8 one, and red
    // shows that clearing second to green didn't reach it.
    EXPECT_EQ((std::array<std::uint8_t, 4>{255, 0, 0, 255}), pixelAt(31, 15)) << "first keeps its own surface";
    EXPECT_EQ(first->pixelWidth(), 32);
    EXPECT_EQ(first->pixelHeight(), 16);
    ASSERT_TRUE(second->makeCurrent());
    EXPECT_EQ((std::array<std::uint8_t, 4>{0, 255, 0, 255}), pixelAt(7, 7));

    second.reset();
    // Destroying the current context leaves none current; first doesn't take over although it is
    // still alive.
    EXPECT_EQ(GlContext::current(), nullptr);
    first.reset();

    auto third = createHeadlessContext(4, 4);
    ASSERT_TRUE(third);
    clearTo(0, 0, 1);
    EXPECT_EQ((std::array<std::uint8_t, 4>{0, 0, 255, 255}), pixelAt(3, 3));
    third->clearCurrent();
    EXPECT_FALSE(third->isCurrent());
    EXPECT_EQ(GlContext::current(), nullptr);
}

TEST(HeadlessContext, RefusesAnEmptySurface) {
    gfxtest::LogCapture log;
    EXPECT_EQ(createHeadlessContext(0, 10), nullptr);
    EXPECT_EQ(createHeadlessContext(10, -1), nullptr);
    // One log line per refused size, so neither refusal is silent or reported twice.
    EXPECT_EQ(log.count(), 2u) << log.all();
}

// Images that can't be uploaded must be turned down before they reach GL. An oversized
// glTexImage2D call would raise GL_INVALID_VALUE, and the check for GL_NO_ERROR at the end would
// then fail.
TEST(Texture, EmptyOrOversizedImagesLeaveTheTextureAlone) {
    auto context = createHeadlessContext(4, 4);
    ASSERT_TRUE(context);
    gfxtest::LogCapture log;
    GLuint name = 0;
    glGenTextures(1, &name);
    EXPECT_FALSE(uploadTexture(Image{}, name));
    EXPECT_EQ(createTexture(Image{}), 0u);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    Image tooWide;
    // One pixel over the limit, and one row high to keep the buffer small. The pixel count matches
    // the size, so the width is the sole reason to refuse it.
    tooWide.width = maxSize + 1;
    tooWide.height = 1;
    tooWide.pixels.assign(static_cast<size_t>(tooWide.width) * 4, 255);
    EXPECT_FALSE(uploadTexture(tooWide, name));
    EXPECT_TRUE(log.contains("larger than the GL limit")) << log.all();
    glDeleteTextures(1, &name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
