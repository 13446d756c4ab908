// Snapshots: a drawn frame read back, saved as PNG and decoded to the same pixels.
#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/gfx/texture.h"
#include "support/python.h"
#include "support/temp_dir.h"

using namespace platform;

TEST(Snapshot, SavedFrameDecodesToTheSamePixels) {
    auto context = createHeadlessContext(80, 64);
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->bindDrawable());
    GLuint texture = createTexture(gfxtest::quadrantTexture());
    gfxtest::drawScene(80, 64, texture);
    // A strip along the top rows shows which way up the snapshot is.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 62, 80, 2);
    glClearColor(0, 0, 0, 0.25f);  // the alpha left in the surface must not leak into the image
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    Image frame = snapshot(context->drawable());
    ASSERT_EQ(frame.width, 80);
    ASSERT_EQ(frame.height, 64);
    gfxtest::expectProbes(frame, gfxtest::sceneProbes(64));
    EXPECT_EQ((std::vector<std::uint8_t>(frame.pixel(0, 0), frame.pixel(0, 0) + 4)),
              (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(frame.pixel(0, 2)[0], 255) << "the strip is two rows high";

    testsupport::TempDir dir;
    const auto file = dir / "frame.png";
    ASSERT_TRUE(saveSnapshot(context->drawable(), file));
    Image loaded = loadPng(file);
    EXPECT_EQ(loaded.width, frame.width);
    EXPECT_EQ(loaded.height, frame.height);
    EXPECT_TRUE(loaded.pixels == frame.pixels);
    auto read = testsupport::runPython(gfxtest::kPngReaderPy, {file.string()});
    EXPECT_EQ(read.output, "80 64 " + gfxtest::toHex(frame.pixels) + "\n");

    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
