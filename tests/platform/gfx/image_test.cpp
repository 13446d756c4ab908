// PNG decoding and encoding, checked against PNG files written and read by Python.
#include <gtest/gtest.h>

#include "gfx_test_support.h"
#include "platform/core/bundle.h"
#include "platform/gfx/image.h"
#include "support/python.h"
#include "support/temp_dir.h"

using namespace platform;

namespace {

// Writes a PNG of `kind` with the Python writer; returns the expected pixels as hex.
std::string writePng(const std::string& kind, const std::filesystem::path& file) {
    // The kind must be one the script knows; for others it exits with an error, which the next
    // check reports together with the output.
    auto result = testsupport::runPython(gfxtest::kPngWriterPy, {kind, file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Python's print ends the line with a newline, which has to go before the text is read as hex
    // digits. For damaged kinds nothing remains and the result is empty.
    std::string hex = result.output;
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    return hex;
}

// The reverse of toHex(): "ff80" gives 255 and 128. The loop needs a full pair of digits, so empty
// text gives no bytes and an odd last digit is left out.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

// One PNG kind of the Python writer with the size it must decode to. The kind is also used as the
// test name, so it has to be unique and made of letters, digits and underscores.
struct DecodeCase {
    const char* kind;
    int width, height;
    int tolerance;  // 16-bit samples may round either way on the way to 8 bits
    friend std::ostream& operator<<(std::ostream& out, const DecodeCase& c) { return out << c.kind; }
};

class DecodePng : public ::testing::TestWithParam<DecodeCase> {};

// Compares loadPng() with pixels that Python computed from the source values. The sizes are
// asserted first, because the loop indexes both arrays by the length of the expected one.
TEST_P(DecodePng, GivesPremultipliedRgba) {
    const DecodeCase c = GetParam();
    testsupport::TempDir dir;
    const auto file = dir / "in.png";
    const std::vector<std::uint8_t> expected = fromHex(writePng(c.kind, file));
    Image image = loadPng(file);
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    ASSERT_EQ(image.pixels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(image.pixels[i], expected[i], c.tolerance) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, DecodePng,
                         ::testing::Values(DecodeCase{"rgba8", 3, 2, 0}, DecodeCase{"palette", 4, 2, 0},
                                           DecodeCase{"gray_alpha16", 2, 2, 1}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(DecodePngFailures, DamagedOrMissingFilesGiveAnEmptyImageAndALogLine) {
    testsupport::TempDir dir;
    writePng("rgba8", dir / "good.png");
    writePng("bad_crc", dir / "bad_crc.png");
    writePng("huge", dir / "huge.png");
    writePng("claims_large", dir / "claims_large.png");
    const std::string good = testsupport::readFile(dir / "good.png");
    // The last 30 bytes are the 12-byte IEND chunk and the end of the IDAT chunk with its
    // checksum, so the pixel data itself is cut short.
    testsupport::writeFile(dir / "truncated.png", good.substr(0, good.size() - 30));
    testsupport::writeFile(dir / "not_png.png", "GIF89a this is not a PNG at all");
    testsupport::writeFile(dir / "empty.png", "");

    for (const char* name : {"bad_crc.png", "huge.png", "claims_large.png", "truncated.png", "not_png.png", "empty.png", "missing.png"}) {
        // A new capture for each file makes the count of 1 apply to that file alone. missing.png
        // is never written and stands for a file that can't be opened.
        gfxtest::LogCapture log;
        Image image = loadPng(dir / name);
        EXPECT_TRUE(image.empty()) << name;
        EXPECT_TRUE(image.pixels.empty()) << name;
        EXPECT_EQ(log.count(), 1u) << name << ": " << log.all();
        EXPECT_TRUE(log.contains(name)) << log.all();
    }
}

TEST(ImageResource, LoadsByNameAndTypeFromTheBundle) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "ui");
    const std::vector<std::uint8_t> expected = fromHex(writePng("rgba8", dir / "ui" / "Tiny_Sprite.png"));
    Bundle& bundle = Bundle::main();
    // Bundle::main() is shared by the tests of the process, so its folders are saved here and put
    // back at the end. The checks in between use EXPECT, which doesn't leave the test on failure
    // and so lets the restore run.
    const auto savedFolders = bundle.searchFolders();
    bundle.setSearchFolders({dir.path()});

    // The sprite lies in the ui subfolder while the search folder is its parent, so the lookup
    // must find it without being told the subfolder.
    Image image = loadImageResource("Tiny_Sprite", "png");
    EXPECT_EQ(image.pixels, expected);
    gfxtest::LogCapture log;
    EXPECT_TRUE(loadImageResource("No_Such_Sprite", "png").empty());
    EXPECT_TRUE(log.contains("No_Such_Sprite")) << log.all();

    bundle.setSearchFolders(savedFolders);
}

TEST(EncodePng, SaveAndLoadKeepEveryPremultipliedPixel) {
    // Every alpha, with colours from 0 up to the alpha (all valid premultiplied values).
    Image image;
    image.width = 256;
    image.height = 5;
    for (int row = 0; row < image.height; ++row) {
        for (int a = 0; a < 256; ++a) {
            // The colour runs from 0 in the first row to the full alpha in the last: alpha 10 in
            // row 1 gives 10 * 1 / 4 = 2, and the second channel gets the remaining 8. No channel
            // exceeds its alpha, which premultiplied pixels require.
            const int c = a * row / (image.height - 1);
            image.pixels.insert(image.pixels.end(), {std::uint8_t(c), std::uint8_t(a - c), std::uint8_t(a / 2), std::uint8_t(a)});
        }
    }
    testsupport::TempDir dir;
    // Neither folder exists yet, so savePng() has to create them.
    const auto file = dir / "nested" / "folder" / "all_alphas.png";
    ASSERT_TRUE(savePng(image, file));

    Image loaded = loadPng(file);
    EXPECT_EQ(loaded.width, image.width);
    EXPECT_EQ(loaded.height, image.height);
    // Exact equality is possible although the file holds straight alpha. Colour 5 at alpha 10 is
    // 127.5 straight, stored as 128, and 128 * 10 / 255 rounds back to 5. The rounding error
    // shrinks when multiplied by alpha again.
    EXPECT_TRUE(loaded.pixels == image.pixels);

    // An independent reader sees a standard PNG with straight alpha that premultiplies back.
    auto read = testsupport::runPython(gfxtest::kPngReaderPy, {file.string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "256 5 " + gfxtest::toHex(image.pixels) + "\n");
}

TEST(EncodePng, RefusesEmptyOrMalformedImages) {
    gfxtest::LogCapture log;
    EXPECT_EQ(encodePng(Image{}), "");
    Image shortPixels;
    shortPixels.width = 2;
    shortPixels.height = 2;
    // A 2x2 image needs 16 bytes and this one has 4, so encoding it would read past the end of the
    // buffer.
    shortPixels.pixels.resize(4);
    EXPECT_EQ(encodePng(shortPixels), "");
    testsupport::TempDir dir;
    EXPECT_FALSE(savePng(shortPixels, dir / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
    // Three refused calls, three lines: savePng() must not add a second line to the one for the
    // refused image.
    EXPECT_EQ(log.count(), 3u) << log.all();
}
