// Drawing with GL ES 1.1, read back as pixels: the sample screen with its image, controls and
// outlined title, an alert over it and answered, the screen scale, clipping and outlined text,
// views laid into the window over the screens, pictures made at run time; the frame signature
// that tells a frame showing something new from the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/core/bundle.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/gfx/snapshot.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/frame_signature.h"
#include "platform/ui/gl_canvas.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "sample_screen.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace platform;

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult near(const Image& image, int x, int y, Rgb want, int tolerance = 3) {
    const std::uint8_t* p = image.pixel(x, y);
    if (std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance && std::abs(p[2] - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                                         << int(p[2]) << ", want " << want.r << "," << want.g << "," << want.b;
}

constexpr Rgb kBackground{0x20, 0x30, 0x40}, kSwatch{250, 40, 200}, kPlay{0x20, 0xA0, 0x40}, kSwitchOn{52, 170, 220};

class DrawingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A test image in a bundle folder of its own, searched first.
        Image swatch;
        swatch.width = swatch.height = 8;
        swatch.pixels.resize(8 * 8 * 4);
        for (size_t i = 0; i < swatch.pixels.size(); i += 4) {
            swatch.pixels[i] = kSwatch.r;
            swatch.pixels[i + 1] = kSwatch.g;
            swatch.pixels[i + 2] = kSwatch.b;
            swatch.pixels[i + 3] = 255;
        }
        ASSERT_TRUE(savePng(swatch, art / "ui_sample_swatch.png"));
        savedFolders = Bundle::main().searchFolders();
        auto folders = savedFolders;
        folders.insert(folders.begin(), art.path());
        Bundle::main().setSearchFolders(folders);
    }
    void TearDown() override {
        canvas.reset();
        context.reset();
        Bundle::main().setSearchFolders(savedFolders);
        UiTest::TearDown();
    }
    // Draws the window at its scale and reads the frame back.
    Image frame() {
        Size px = window->metrics().pixelSize();
        if (!context) {
            context = createHeadlessContext(static_cast<int>(px.width), static_cast<int>(px.height));
            if (!context) {
                ADD_FAILURE() << "no headless GL context";
                return {};
            }
            canvas = std::make_unique<GlCanvas>();
        }
        EXPECT_TRUE(context->bindDrawable());
        canvas->drawWindow(*window, context->pixelWidth(), context->pixelHeight());
        return snapshot(context->drawable());
    }

    testsupport::TempDir art;
    std::vector<std::filesystem::path> savedFolders;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlCanvas> canvas;
};

// The sample screen whose play button asks whether to start the spinner.
class AskingScreen : public SampleScreen, public AlertDelegate {
public:
    void play() override {
        SampleScreen::play();
        Alert::make("Start", "Start the spinner?", this, "No", {"Yes"})->show();
    }
    void alertButtonClicked(Alert&, int index) override {
        if (index == 1) {
            spinner->startAnimating();
            musicSwitch->setOn(false);
        }
    }
};

TEST_F(DrawingTest, SampleScreenTapAlertAnswerAndPixels) {
    auto screen = std::make_shared<AskingScreen>();
    window->setRootViewController(screen);
    loop.runOnce();

    Image before = frame();
    ASSERT_EQ(before.width, 480);
    EXPECT_TRUE(near(before, 5, 315, kBackground));
    EXPECT_TRUE(near(before, 52, 92, kSwatch));  // image stretched over 20,60 64x64
    EXPECT_TRUE(near(before, 183, 63, kPlay));    // a corner of the play button, clear of its title
    EXPECT_TRUE(near(before, 370, 80, kSwitchOn));

    window->tap(screen->playButton->convertToWindow(screen->playButton->bounds().center()));
    Alert* alert = window->topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "Start the spinner?");
    Image asking = frame();
    // The backdrop dims the screen: 55% of the background colour.
    EXPECT_TRUE(near(asking, 5, 315, {18, 26, 35}, 4));

    ASSERT_TRUE(alert->clickButton(1));
    loop.runOnce();
    Image after = frame();
    EXPECT_TRUE(near(after, 5, 315, kBackground));
    EXPECT_TRUE(near(after, 420, 80, {200, 200, 200}));  // the switch now off: grey track, knob at the left
    EXPECT_TRUE(screen->spinner->isAnimating());
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"play"}));

    // The title: white letters with a red outline around them, inside the label.
    int red = 0, white = 0;
    for (int y = 8; y < 48; ++y)
        for (int x = 140; x < 340; ++x) {
            const std::uint8_t* p = after.pixel(x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
            if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++white;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(white, 100);
}

TEST_F(DrawingTest, PointsScaleToPixelsAndScrollViewsClipTheirContent) {
    window = std::make_unique<Window>(ScreenMetrics{Idiom::Phone, {480, 320}, 2});
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(Color::black());
    auto box = std::make_shared<View>(Rect{10, 10, 20, 20});
    box->setBackgroundColor(Color::white());
    screen->view()->addSubview(box);
    auto scroll = std::make_shared<ScrollView>(Rect{100, 100, 50, 50});
    scroll->setContentSize({200, 50});
    auto wide = std::make_shared<View>(Rect{0, 0, 200, 50});
    wide->setBackgroundColor(Color::rgb(0, 0, 255));
    scroll->addSubview(wide);
    screen->view()->addSubview(scroll);
    auto faded = std::make_shared<View>(Rect{200, 10, 20, 20});
    faded->setBackgroundColor(Color::white());
    faded->setAlpha(0.5f);
    screen->view()->addSubview(faded);

    Image image = frame();
    ASSERT_EQ(image.width, 960);
    ASSERT_EQ(image.height, 640);
    EXPECT_TRUE(near(image, 20, 20, {255, 255, 255}));
    EXPECT_TRUE(near(image, 59, 59, {255, 255, 255}));
    EXPECT_TRUE(near(image, 19, 19, {0, 0, 0}));
    EXPECT_TRUE(near(image, 60, 60, {0, 0, 0}));
    EXPECT_TRUE(near(image, 299, 250, {0, 0, 255}));
    EXPECT_TRUE(near(image, 300, 250, {0, 0, 0}));  // clipped at the scroll view's edge
    EXPECT_TRUE(near(image, 410, 30, {128, 128, 128}, 2));
}

// Rows of the first and last pixels of a colour test in the image.
std::pair<int, int> rowsWhere(const Image& image, bool (*test)(const std::uint8_t*)) {
    int first = image.height, last = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (test(image.pixel(x, y))) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
    return {first, last};
}

TEST_F(DrawingTest, OutlineSurroundsTheLettersAndAnOffsetMakesItHeavierBelow) {
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(Color::black());
    auto label = std::make_shared<Label>(Rect{20, 100, 440, 80});
    label->setText("Ice Hills");
    label->setFont("DejaVuSans-Bold", 40);
    label->setTextColor(Color::white());
    label->setAlignment(TextAlignment::Center);
    screen->view()->addSubview(label);

    auto isWhite = [](const std::uint8_t* p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; };
    auto isRed = [](const std::uint8_t* p) { return p[0] > 250 && p[1] < 10 && p[2] < 10; };

    Image plain = frame();
    EXPECT_EQ(rowsWhere(plain, isRed).second, -1);  // no outline asked for
    auto letters = rowsWhere(plain, isWhite);
    EXPECT_GT(letters.second - letters.first, 20);

    label->setOutline(Color{1, 0, 0, 1}, 3);
    Image even = frame();
    auto evenRed = rowsWhere(even, isRed);
    auto evenWhite = rowsWhere(even, isWhite);
    EXPECT_EQ(evenWhite, letters);  // the letters stay where they were
    EXPECT_NEAR(evenWhite.first - evenRed.first, 3, 1);
    EXPECT_NEAR(evenRed.second - evenWhite.second, 3, 1);

    label->setOutline(Color{1, 0, 0, 1}, 3, {0, 1});
    Image heavy = frame();
    auto heavyRed = rowsWhere(heavy, isRed);
    auto heavyWhite = rowsWhere(heavy, isWhite);
    EXPECT_EQ((heavyRed.second - heavyWhite.second) - (heavyWhite.first - heavyRed.first), 2);
}

// A strip laid straight into the window stays over the screen and over a screen presented
// later, takes the fingers on its interactive part only, and goes with removeSubview.
TEST_F(DrawingTest, WindowViewsLieOverEveryScreenAndTakeOnlyTheirOwnFingers) {
    std::vector<std::string> journal;
    auto screen = std::make_shared<JournalScreen>("root", journal);
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(Color::black());
    auto strip = std::make_shared<View>(Rect{140, 0, 200, 40});
    strip->setBackgroundColor(Color::rgb(0, 255, 0));
    auto inert = std::make_shared<Label>(Rect{0, 0, 100, 40});
    inert->userInteractionEnabled = false;
    inert->outletName = "stripLabel";
    strip->addSubview(inert);
    window->addSubview(strip);
    loop.runOnce();

    EXPECT_TRUE(near(frame(), 240, 20, {0, 255, 0}));
    EXPECT_EQ(strip->window(), window.get());
    EXPECT_EQ(window->findView("stripLabel"), inert.get());
    EXPECT_EQ(window->hitTest({200, 20}), strip.get());  // the label is inert: its strip takes it
    EXPECT_EQ(window->hitTest({240, 100}), screen->view());

    auto cover = std::make_shared<ViewController>();
    screen->present(cover, false);
    cover->view()->setBackgroundColor(Color::rgb(0, 0, 255));
    loop.runOnce();
    const Image covered = frame();
    EXPECT_TRUE(near(covered, 240, 20, {0, 255, 0}));
    EXPECT_TRUE(near(covered, 240, 100, {0, 0, 255}));

    strip->userInteractionEnabled = false;
    EXPECT_EQ(window->hitTest({240, 20}), cover->view());
    window->removeSubview(strip.get());
    EXPECT_EQ(strip->window(), nullptr);
    EXPECT_TRUE(near(frame(), 240, 20, {0, 0, 255}));
}

// An image view shows a picture made at run time instead of its bundle image, and a new picture
// at the address of a freed one is drawn as itself.
TEST_F(DrawingTest, ImageViewsShowPicturesMadeAtRunTime) {
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    screen->view()->setBackgroundColor(Color::black());
    auto view = std::make_shared<ImageView>(Rect{10, 10, 40, 40}, "ui_sample_swatch.png");
    screen->view()->addSubview(view);
    auto solid = [](Rgb c) {
        auto picture = std::make_shared<Image>();
        picture->width = picture->height = 4;
        for (int i = 0; i < 16; ++i) picture->pixels.insert(picture->pixels.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), 255});
        return picture;
    };
    EXPECT_TRUE(near(frame(), 30, 30, kSwatch));
    view->setPicture(solid({10, 200, 30}));
    EXPECT_TRUE(near(frame(), 30, 30, {10, 200, 30}));
    EXPECT_EQ(canvas->pictureTextureCount(), 1u);
    view->setPicture(solid({200, 100, 0}));
    EXPECT_TRUE(near(frame(), 30, 30, {200, 100, 0}));
    frame();
    EXPECT_EQ(canvas->pictureTextureCount(), 1u);  // the freed picture's texture went
    view->setPicture(nullptr);
    EXPECT_TRUE(near(frame(), 30, 30, kSwatch));
}

// A view whose content is drawn straight with GL: it notes which picture it shows.
class SceneView : public View {
public:
    using View::View;
    long long version = 1;
    void draw(Canvas& canvas) const override { canvas.noteContent(this, version); }
};

TEST_F(DrawingTest, TheFrameSignatureChangesExactlyWhenThePictureDoes) {
    auto screen = std::make_shared<ViewController>();
    window->setRootViewController(screen);
    auto label = std::make_shared<Label>(Rect{10, 10, 200, 30});
    label->setText("Touch to start!");
    auto view = std::make_shared<ImageView>(Rect{10, 50, 40, 40}, "ui_sample_swatch.png");
    auto scene = std::make_shared<SceneView>(Rect{200, 100, 100, 100});
    screen->view()->addSubview(label);
    screen->view()->addSubview(view);
    screen->view()->addSubview(scene);
    frame();  // the canvas that measures exists from here on
    FrameSignature signature(*canvas);
    const PixelRect whole{0, 0, 480, 320};
    auto now = [&] { return signature.of(*window, whole, 480, 320); };
    auto solid = [] {
        auto picture = std::make_shared<Image>();
        picture->width = picture->height = 4;
        picture->pixels.assign(64, 255);
        return picture;
    };
    std::uint64_t last = now();
    EXPECT_EQ(now(), last);  // nothing changed
    label->setText("Touch to start!");
    EXPECT_EQ(now(), last);  // the same text again
    EXPECT_NE(signature.of(*window, {0, 40, 480, 320}, 480, 400), last);  // another surface
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"text", [&] { label->setText("Go!"); }},
        {"colour", [&] { label->setTextColor(Color::white()); }},
        {"hidden", [&] { view->setHidden(true); }},
        {"shown", [&] { view->setHidden(false); }},
        {"moving",
         [&] {
             animate(1.0, [&] { view->setFrame({100, 50, 40, 40}); });
             loop.advance(0.25);
         }},
        {"moved on", [&] { loop.advance(0.25); }},
        {"picture", [&] { view->setPicture(solid()); }},
        // A new picture object is a new picture, even at the address of the one it replaced.
        {"another picture", [&] { view->setPicture(nullptr), view->setPicture(solid()); }},
        {"scene", [&] { ++scene->version; }},
    };
    for (const Step& step : steps) {
        step.change();
        const std::uint64_t next = now();
        EXPECT_NE(next, last) << step.what;
        last = next;
    }
    EXPECT_EQ(now(), last);
}

}  // namespace
}  // namespace uitest
