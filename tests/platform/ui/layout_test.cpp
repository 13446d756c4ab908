// Layout files: the sample screen's views, outlets and actions, the choice of variant by screen,
// and what a faulty layout does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/bundle.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_dump.h"
#include "sample_screen.h"
#include "support/temp_dir.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace platform;

// Builds view trees from JSON layouts and checks what comes out: frames, outlets, actions,
// attributes and logged messages. A layout is reached either through a screen, whose view is built
// when first needed, or by handing its text to parseLayout directly. Which file a screen name
// leads to depends on two pieces of shared state, the bundle's search folders and the current
// ScreenMetrics, so both must be set before the lookup. Faults show up in the log, which the tests
// read next to the tree itself.
class LayoutTest : public UiTest {};

TEST_F(LayoutTest, SampleScreenBindsOutletsAndActions) {
    auto sample = std::make_shared<SampleScreen>();
    // Becoming the window's root makes the screen load its view, and with it fills the outlet
    // pointers read below.
    window->setRootViewController(sample);
    ASSERT_NE(sample->titleLabel, nullptr);
    EXPECT_EQ(sample->titleLabel->text(), "Vantoro");
    EXPECT_EQ(sample->titleLabel->style.fontName, "DejaVuSans-Bold");
    EXPECT_EQ(sample->titleLabel->style.outlineColor, (Color{1, 0, 0, 1}));
    ASSERT_NE(sample->swatchImage, nullptr);
    EXPECT_EQ(sample->swatchImage->imageName(), "ui_sample_swatch.png");
    ASSERT_NE(sample->playButton, nullptr);
    EXPECT_EQ(sample->playButton->frame(), (Rect{180, 60, 120, 44}));
    ASSERT_NE(sample->musicSwitch, nullptr);
    EXPECT_TRUE(sample->musicSwitch->isOn());
    ASSERT_NE(sample->worldScroll, nullptr);
    EXPECT_EQ(sample->worldScroll->contentSize(), (Size{600, 120}));
    EXPECT_TRUE(sample->worldScroll->pagingEnabled);
    ASSERT_NE(sample->friendsTable, nullptr);
    EXPECT_EQ(sample->friendsTable->rowHeight, 30);
    ASSERT_NE(sample->spinner, nullptr);
    EXPECT_TRUE(sample->spinner->isHidden());
    ASSERT_NE(sample->helpView, nullptr);
    EXPECT_EQ(sample->helpView->superview(), nullptr);  // a top-level object, kept by the screen
    // Looked up by tag, because this subview is checked without an outlet of its own.
    EXPECT_EQ(sample->worldScroll->viewWithTag(2)->frame().origin.x, 320);

    // The button is 120 by 44, so 60,22 in its own coordinates is its centre; with its origin at
    // 180,60 that is 240,82 in the window.
    window->tap(sample->playButton->convertToWindow({60, 22}));
    window->tap({400, 80});  // the switch
    window->tap({70, 200});  // the world button inside the scroll view
    // One entry for each tap, in order. The switch started on, so its tap reports off.
    EXPECT_EQ(sample->calls, (std::vector<std::string>{"play", "musicChanged off", "goWorld"}));
    // An outlet or action that the screen does not know would be logged, so an empty log means
    // that the names in the layout and in the screen agree.
    EXPECT_TRUE(log.empty()) << log.all();
}

TEST_F(LayoutTest, TreeDumpNamesTypesTextsAndOutlets) {
    auto sample = std::make_shared<SampleScreen>();
    window->setRootViewController(sample);
    // Parsed rather than compared as text, so spacing and the order of keys do not matter.
    auto dump = nlohmann::json::parse(dumpViewTree(*sample->view()));
    EXPECT_EQ(dump["type"], "View");
    EXPECT_EQ(dump["frame"], nlohmann::json({0, 0, 480, 320}));
    const auto& children = dump["subviews"];
    // Must stop the test on failure: children is const, and indexing a const JSON array past its
    // end is undefined. The help view is not among the seven, since it has no superview.
    ASSERT_EQ(children.size(), 7u);
    EXPECT_EQ(children[0]["type"], "Label");
    EXPECT_EQ(children[0]["outlet"], "titleLabel");
    EXPECT_EQ(children[0]["text"], "Vantoro");
    EXPECT_EQ(children[2]["type"], "Button");
    EXPECT_EQ(children[2]["text"], "Play");
    EXPECT_FALSE(children[2].contains("subviews"));  // the title label is part of the button
    EXPECT_EQ(children[6]["hidden"], true);

    auto whole = nlohmann::json::parse(dumpWindow(*window));
    // Only the root screen is up, with nothing presented over it, hence a single layer.
    EXPECT_EQ(whole["layers"].size(), 1u);
    EXPECT_TRUE(whole["alerts"].empty());
}

TEST_F(LayoutTest, VariantFollowsTheScreenAndFallsBackToThePlainFile) {
    testsupport::TempDir dir;
    // The contents do not matter, since the lookup is judged by file name alone. "Both" has a file
    // for each variant and "Plain" has just the unsuffixed one.
    for (const char* name : {"Both.json", "BothiPad.json", "BothIphone5.json", "Plain.json"})
        testsupport::writeFile(dir / name, "{}");
    auto saved = Bundle::main().searchFolders();
    // The temporary folder replaces the whole list instead of joining it, so that no other layout
    // can answer the lookup.
    Bundle::main().setSearchFolders({dir.path()});
    struct Case {
        ScreenMetrics metrics;
        const char* screen;
        const char* file;
    };
    // Idiom is decided before size: 568x320 picks the Iphone5 file on a phone but the iPad file on
    // a pad. The scale varies between rows without changing the choice.
    const Case cases[] = {
        {{Idiom::Phone, {480, 320}, 2}, "Both", "Both.json"},
        {{Idiom::Phone, {568, 320}, 2}, "Both", "BothIphone5.json"},
        {{Idiom::Pad, {1024, 768}, 1}, "Both", "BothiPad.json"},
        {{Idiom::Pad, {568, 320}, 1}, "Both", "BothiPad.json"},  // a pad is never a four-inch phone
        {{Idiom::Pad, {1024, 768}, 2}, "Plain", "Plain.json"},
        {{Idiom::Phone, {568, 320}, 2}, "Plain", "Plain.json"},
    };
    for (const Case& c : cases) {
        // findLayoutFile receives just the screen's name and takes the metrics from the current
        // ones, so they have to be set before each call.
        ScreenMetrics::setCurrent(c.metrics);
        auto found = findLayoutFile(c.screen);
        ASSERT_TRUE(found) << c.file;
        EXPECT_EQ(found->filename(), c.file);
    }
    EXPECT_FALSE(findLayoutFile("Missing"));
    // Bundle::main() is shared by the whole process, so later tests need the earlier folders back.
    Bundle::main().setSearchFolders(saved);
}

TEST_F(LayoutTest, PadLoadsItsOwnLayout) {
    // Set before the screen loads its view, because the variant is chosen at that moment.
    ScreenMetrics::setCurrent({Idiom::Pad, {1024, 768}, 1});
    auto sample = std::make_shared<SampleScreen>();
    // This call to view() also loads the layout. No window does it here, so it has to come before
    // playButton is used.
    EXPECT_EQ(sample->view()->frame().size, (Size{1024, 768}));
    // The phone layout puts the same button at 180,60 with a size of 120x44, so this frame can
    // only come from the pad's file.
    EXPECT_EQ(sample->playButton->frame(), (Rect{392, 140, 240, 88}));
}

TEST_F(LayoutTest, UnknownNamesAndBadFilesAreLoggedNotFatal) {
    auto screen = std::make_shared<ViewController>();
    Label* label = nullptr;
    Button* wrongType = nullptr;
    // The screen is given the address of the pointer, which parseLayout fills when a view with
    // that outlet name and a fitting type turns up.
    screen->outlet("caption", &label);
    screen->outlet("mislabelled", &wrongType);
    // Each entry after the first carries one fault of its own, and none of them stops the rest
    // from being built. The Gadget is entry 4, counting from zero.
    auto layout = parseLayout(R"({"view": {"type": "View", "subviews": [
        {"type": "Label", "outlet": "caption", "text": "Hi"},
        {"type": "Label", "outlet": "mislabelled"},
        {"type": "Label", "outlet": "nobody"},
        {"type": "Button", "action": "nothing"},
        {"type": "Gadget", "subviews": [{"type": "View"}]},
        {"type": "View", "backgroundColor": "reddish"}]}})",
                              screen.get(), "Broken");
    ASSERT_TRUE(layout);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Hi");
    // A Label cannot go into a Button pointer, so the outlet stays null and the mismatch is
    // logged.
    EXPECT_EQ(wrongType, nullptr);
    EXPECT_EQ(layout->view->subviews()[4]->subviews().size(), 1u);  // an unknown type keeps its subviews
    for (const char* part : {"mislabelled", "no outlet nobody", "no action nothing", "unknown view type Gadget", "not a colour"})
        EXPECT_TRUE(logged(part)) << part;

    // Emptied so that the count below covers only the two layouts refused next, one message each.
    log.clear();
    EXPECT_FALSE(parseLayout("[1, 2", nullptr, "Truncated"));
    // A frame entry that is not a number refuses the whole layout, unlike the unknown names above,
    // which cost only the part they concern.
    EXPECT_FALSE(parseLayout(R"({"view": {"frame": [1, 2, "x", 4]}})", nullptr, "BadFrame"));
    EXPECT_EQ(log.count(), 2u);

    auto missing = std::make_shared<ViewController>("NoSuchScreen");
    EXPECT_NE(missing->view(), nullptr);  // an empty screen rather than a crash
    EXPECT_TRUE(logged("NoSuchScreen: no layout file"));
}

// A game's own view type placed in layouts, with an attribute of its own.
class SnowScroller : public ScrollView {
public:
    const char* typeName() const override { return "SnowScroller"; }
    bool setLayoutAttribute(const std::string& name, const std::string& value) override {
        // Returning false says that the attribute is unknown here, which ends up in the log;
        // "wind" goes this way in the test below.
        if (name != "flakes") return false;
        flakes = value;
        return true;
    }
    // Keeps the number of subviews present at the time of the call. Called too early it would
    // record fewer than the layout holds, and if never called the count would stay 0.
    void awakeFromLayout() override { subviewsWhenAwoken = subviews().size(); }
    std::string flakes;
    size_t subviewsWhenAwoken = 0;
};

TEST_F(LayoutTest, RegisteredTypesTakeTheirBaseTypesPropertiesAndWakeUp) {
    // Has to come before the parse, which finds the factory by the type's name.
    registerLayoutViewType("SnowScroller", [] { return std::make_shared<SnowScroller>(); });
    // contentSize and pagingEnabled belong to ScrollView, so they show that a registered type
    // still gets its base type's properties; only the entries under "attributes" go to
    // setLayoutAttribute.
    auto layout = parseLayout(R"({"view": {"type": "SnowScroller", "contentSize": [900, 100], "pagingEnabled": true,
        "attributes": {"flakes": "many", "wind": "strong"}, "subviews": [{"type": "Button"}, {"type": "Label"}]}})",
                              nullptr, "Snow");
    ASSERT_TRUE(layout);
    auto* snow = dynamic_cast<SnowScroller*>(layout->view.get());
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->contentSize(), (Size{900, 100}));
    EXPECT_TRUE(snow->pagingEnabled);
    EXPECT_EQ(snow->flakes, "many");
    EXPECT_EQ(snow->subviewsWhenAwoken, 2u);  // woken once the whole layout is built
    EXPECT_TRUE(logged("SnowScroller has no attribute wind"));
}

}  // namespace
}  // namespace uitest
