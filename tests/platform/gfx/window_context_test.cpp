// The window context on an X display (a private Xvfb when none is set): the same scene drawn
// into a real window, read back and kept as a screenshot in the build folder.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx_test_support.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/gfx/texture.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

using namespace platform;

namespace {

void drawInAWindow() {
    auto context = createWindowContext("Vantoro gfx test", 160, 120);
    ASSERT_TRUE(context);
    EXPECT_FALSE(context->isHeadless());
    EXPECT_EQ(context->pixelWidth(), 160);
    EXPECT_EQ(context->pixelHeight(), 120);
    auto* window = static_cast<SDL_Window*>(context->nativeWindowHandle());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vantoro gfx test");

    ASSERT_TRUE(context->bindDrawable());
    GLuint texture = createTexture(gfxtest::quadrantTexture());
    gfxtest::drawScene(160, 120, texture);

    {
        // A headless context used in between must leave the window's frame alone.
        auto offscreen = createHeadlessContext(8, 8);
        ASSERT_TRUE(offscreen);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ASSERT_TRUE(context->bindDrawable());
    EXPECT_TRUE(context->isCurrent());

    Image frame = snapshot(context->drawable());
    gfxtest::expectProbes(frame, gfxtest::sceneProbes(120));

    const char* binaryDir = std::getenv("VANTORO_BINARY_DIR");
    testsupport::TempDir fallback;
    const std::filesystem::path folder = binaryDir ? std::filesystem::path(binaryDir) / "screenshots" : fallback.path();
    const auto file = folder / "gfx_window.png";
    ASSERT_TRUE(saveSnapshot(context->drawable(), file));
    EXPECT_TRUE(loadPng(file).pixels == frame.pixels);

    EXPECT_TRUE(context->present());
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    context.reset();
    EXPECT_EQ(GlContext::current(), nullptr);
}

}  // namespace

// The window is drawn in a child process of its own: the window's GL driver, unloaded when the
// window closes, can leave a stale thread-local slot behind that the leak checker's scan at the
// end of the program crashes on. The child ends without that scan; its failures still fail it.
TEST(WindowContext, DrawsReadsBackAndPresentsAFrame) {
    testsupport::XvfbDisplay display;  // the child inherits DISPLAY
    ASSERT_TRUE(display.available()) << display.error();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            drawInAWindow();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
