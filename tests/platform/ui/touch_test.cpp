// Touch delivery: hit testing, buttons, a scroll view whose drag never fires the button under
// the finger, switches, gesture recognizers, tables and text fields; the mouse wheel over a
// strip, a list and what does not scroll.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace platform;

class TouchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        button = std::make_shared<Button>(Rect{10, 10, 100, 40});
        button->addAction(ControlEvent::TouchUpInside, [this](Control&) { ++buttonFired; });
        screen->view()->addSubview(button);
        scroll = std::make_shared<ScrollView>(Rect{0, 100, 200, 100});
        scroll->setContentSize({400, 100});
        innerButton = std::make_shared<Button>(Rect{10, 10, 80, 80});
        innerButton->addAction(ControlEvent::TouchUpInside, [this](Control&) { ++innerFired; });
        scroll->addSubview(innerButton);
        screen->view()->addSubview(scroll);
    }
    // A finger going down at `from`, moving through `path`, lifting at the last point.
    void drag(Point from, std::initializer_list<Point> path) {
        window->touchBegan(7, from);
        Point last = from;
        for (Point p : path) window->touchMoved(7, last = p);
        window->touchEnded(7, last);
    }

    // A table on the screen, right of the buttons, rows 30 points high, showing `source`.
    std::shared_ptr<TableView> tableShowing(TableDataSource& source) {
        auto table = std::make_shared<TableView>(Rect{220, 0, 200, 120});
        table->rowHeight = 30;
        table->dataSource = &source;
        screen->view()->addSubview(table);
        return table;
    }

    std::shared_ptr<ViewController> screen;
    std::shared_ptr<Button> button, innerButton;
    std::shared_ptr<ScrollView> scroll;
    int buttonFired = 0, innerFired = 0;
};

TEST_F(TouchTest, HitTestingSkipsHiddenTransparentAndInertViews) {
    struct Case {
        const char* name;
        void (*change)(View&);
        bool hitsButton;
    };
    const Case cases[] = {
        {"plain", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"transparent", [](View& v) { v.setAlpha(0); }, false},
        {"no interaction", [](View& v) { v.userInteractionEnabled = false; }, false},
    };
    for (const Case& c : cases) {
        auto probe = std::make_shared<Button>(Rect{300, 10, 50, 50});
        c.change(*probe);
        screen->view()->addSubview(probe);
        View* hit = window->hitTest({320, 30});
        EXPECT_EQ(hit == probe.get(), c.hitsButton) << c.name;
        if (!c.hitsButton) {
            EXPECT_EQ(hit, screen->view()) << c.name;
        }
        probe->removeFromSuperview();
    }
    // Inside a scrolled view the content offset counts.
    scroll->setContentOffset({50, 0});
    EXPECT_EQ(window->hitTest({10, 150}), innerButton.get());  // content x = 60
    EXPECT_EQ(innerButton->convertToWindow({0, 0}), (Point{-40, 110}));
}

TEST_F(TouchTest, ButtonFiresOnALiftInsideOnly) {
    window->touchBegan(1, {60, 30});
    EXPECT_TRUE(button->isHighlighted());
    window->touchEnded(1, {62, 31});
    EXPECT_EQ(buttonFired, 1);
    EXPECT_FALSE(button->isHighlighted());

    int outside = 0;
    button->addAction(ControlEvent::TouchUpOutside, [&](Control&) { ++outside; });
    drag({60, 30}, {{150, 30}});
    EXPECT_EQ(buttonFired, 1);
    EXPECT_EQ(outside, 1);

    button->setEnabled(false);
    window->tap({60, 30});
    EXPECT_EQ(buttonFired, 1);
}

TEST_F(TouchTest, DragAcrossAButtonInAScrollViewScrollsWithoutFiringIt) {
    window->touchBegan(1, {50, 150});
    EXPECT_TRUE(innerButton->isHighlighted());
    window->touchMoved(1, {45, 150});  // within the slop: still a press
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(innerButton->isHighlighted());
    window->touchMoved(1, {20, 150});
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_FALSE(innerButton->isHighlighted());  // the button let go of the finger
    EXPECT_EQ(scroll->contentOffset(), (Point{30, 0}));
    window->touchMoved(1, {50, 152});  // back over the button
    window->touchEnded(1, {50, 152});
    EXPECT_EQ(innerFired, 0);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));

    window->tap({50, 150});  // a still finger is a tap
    EXPECT_EQ(innerFired, 1);
}

TEST_F(TouchTest, DragStopsAtTheContentEdgesAndPagingSnaps) {
    drag({150, 150}, {{100, 150}, {-500, 150}});
    EXPECT_EQ(scroll->contentOffset(), (Point{200, 0}));
    drag({150, 150}, {{160, 150}, {180, 150}});
    EXPECT_EQ(scroll->contentOffset(), (Point{170, 0}));  // no paging: stays where left

    scroll->pagingEnabled = true;
    drag({150, 150}, {{160, 150}, {210, 150}});  // 60 points back: nearer page 1
    EXPECT_EQ(scroll->contentOffset(), (Point{200, 0}));
    drag({150, 150}, {{160, 150}, {260, 150}});  // 110 points back: page 0
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

// Sees whether the scroll view still reads as dragging while the lift is delivered.
class LiftWatcher : public GestureRecognizer {
public:
    explicit LiftWatcher(ScrollView& scroll) : scroll_(scroll) { cancelsTouchesInView = false; }
    void touchesEnded(const TouchList&, const TouchEvent&) override { draggingAtLift.push_back(scroll_.isDragging()); }
    std::vector<bool> draggingAtLift;

private:
    ScrollView& scroll_;
};

TEST_F(TouchTest, ScrollViewStillDragsWhileTheLiftIsDelivered) {
    auto watcher = std::make_shared<LiftWatcher>(*scroll);
    scroll->addGestureRecognizer(watcher);
    drag({150, 150}, {{100, 150}});
    window->tap({150, 150});
    EXPECT_EQ(watcher->draggingAtLift, (std::vector<bool>{true, false}));
    EXPECT_FALSE(scroll->isDragging());
}

TEST_F(TouchTest, SwitchFlipsOnATapAndReportsTheChange) {
    auto toggle = std::make_shared<Switch>(Rect{300, 10, 80, 30});
    std::vector<bool> seen;
    toggle->addAction(ControlEvent::ValueChanged, [&](Control& c) { seen.push_back(static_cast<Switch&>(c).isOn()); });
    screen->view()->addSubview(toggle);
    window->tap({340, 25});
    window->tap({340, 25});
    toggle->setOn(true);  // from code: no action
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(TouchTest, TapAndPanRecognizersOnPlainViews) {
    auto pad = std::make_shared<View>(Rect{250, 150, 200, 150});
    screen->view()->addSubview(pad);
    int taps = 0;
    std::vector<Point> pans;
    pad->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    pad->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        pans.push_back(static_cast<PanGestureRecognizer&>(g).translationIn(pad.get()));
    }));
    window->tap({300, 200});
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(pans.empty());
    drag({300, 200}, {{305, 200}, {330, 210}, {340, 220}});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(pans, (std::vector<Point>{{30, 10}, {40, 20}, {40, 20}}));  // began, changed, ended
}

// Two sections of twenty names, with an index.
class Names : public TableDataSource, public TableDelegate {
public:
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override {
        ++asked;
        auto cell = table.dequeueReusableCell("name");
        if (!cell) {
            cell = std::make_shared<TableViewCell>("name");
            ++made;
        }
        cell->textLabel()->setText((path.section ? "B" : "A") + std::to_string(path.row));
        return cell;
    }
    std::string titleForHeader(TableView&, int section) override { return section ? "B" : "A"; }
    std::vector<std::string> sectionIndexTitles(TableView&) override { return {"A", "B"}; }
    void didSelectRow(TableView&, IndexPath path) override { selected.push_back(path); }

    int asked = 0, made = 0;
    std::vector<IndexPath> selected;
};

TEST_F(TouchTest, TableShowsVisibleRowsReusesCellsAndSelects) {
    Names names;
    auto table = tableShowing(names);
    table->tableDelegate = &names;
    table->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(table->contentSize().height, 2 * (22 + 20 * 30));
    EXPECT_EQ(table->visibleCells().size(), 4u);  // header 22 + rows at 22, 52, 82, 112
    ASSERT_NE(table->cellForRow({0, 1}), nullptr);
    EXPECT_EQ(table->cellForRow({0, 1})->textLabel()->text(), "A1");

    window->tap({300, 60});  // row 1
    EXPECT_EQ(names.selected, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_TRUE(table->cellForRow({0, 1})->isSelected());

    drag({300, 110}, {{300, 90}, {300, 20}});  // 90 points up; no selection on a drag
    window->layoutIfNeeded();
    EXPECT_EQ(names.selected.size(), 1u);
    EXPECT_EQ(table->contentOffset().y, 90);
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
    EXPECT_NE(table->cellForRow({0, 5}), nullptr);
    EXPECT_LE(names.made, 6);  // cells scrolled out were reused

    window->tap({410, 100});  // the index strip, lower half: "B"
    window->layoutIfNeeded();
    EXPECT_EQ(table->contentOffset().y, 622);
    EXPECT_NE(table->cellForRow({1, 0}), nullptr);
}

// The wheel moves the innermost scroll view under the mouse that can move: a strip that scrolls
// only across takes up and down as left and right; a list moves a fifth of its height a notch
// (its rows follow); a view with nothing to scroll, or the edge reached, lets the wheel go.
TEST_F(TouchTest, TheMouseWheelScrollsTheStripOrListUnderTheMouse) {
    Names names;
    auto table = tableShowing(names);  // 200 x 120 at x 220
    table->reloadData();
    window->layoutIfNeeded();
    const struct {
        const char* what;
        Point at, notches;
        Point strip, list;
        bool moved;
    } steps[] = {
        {"down over the strip's button", {50, 150}, {0, -1}, {40, 0}, {0, 0}, true},
        {"a touchpad's half notch across", {150, 150}, {0.5f, 0}, {60, 0}, {0, 0}, true},
        {"far down: up to the strip's end", {150, 150}, {0, -9}, {200, 0}, {0, 0}, true},
        {"down again at the end", {150, 150}, {0, -1}, {200, 0}, {0, 0}, false},
        {"up over the strip", {150, 150}, {0, 2}, {120, 0}, {0, 0}, true},
        {"down over the list", {300, 60}, {0, -3}, {120, 0}, {0, 90}, true},
        {"up over the list, past its start", {300, 60}, {0, 5}, {120, 0}, {0, 0}, true},
        {"over the button outside both", {60, 30}, {0, -1}, {120, 0}, {0, 0}, false},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(window->scrollWheel(s.at, s.notches), s.moved) << s.what;
        EXPECT_EQ(scroll->contentOffset(), s.strip) << s.what;
        EXPECT_EQ(table->contentOffset(), s.list) << s.what;
    }
    window->scrollWheel({300, 60}, {0, -3});
    window->layoutIfNeeded();
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr) << "the rows follow the list";
    EXPECT_NE(table->cellForRow({0, 4}), nullptr);
    EXPECT_EQ(innerFired + buttonFired, 0) << "the wheel presses nothing";
    // A paging strip moves a page a notch.
    scroll->setContentOffset({0, 0});
    scroll->pagingEnabled = true;
    EXPECT_TRUE(window->scrollWheel({150, 150}, {0, -1}));
    EXPECT_EQ(scroll->contentOffset(), (Point{200, 0}));
}

// A list that keeps a cell of its own for each row (made without a reuse identifier) and draws
// its section headers itself.
class KeptRows : public TableDataSource {
public:
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int) override { return 10; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath path) override {
        auto& cell = rows[path];
        if (!cell) cell = std::make_shared<TableViewCell>();
        return cell;
    }
    std::string titleForHeader(TableView&, int section) override { return section ? "B" : "A"; }
    std::shared_ptr<View> viewForHeader(TableView&, int section) override {
        auto header = std::make_shared<Label>(Rect{0, 0, 50, 10});
        header->setText(section ? "letter B" : "letter A");
        headers.push_back(header);
        return header;
    }
    std::map<IndexPath, std::shared_ptr<TableViewCell>> rows;
    std::vector<std::shared_ptr<Label>> headers;
};

TEST_F(TouchTest, TableLetsGoOfCellsWithoutAReuseIdentifierAndShowsTheSourcesHeaders) {
    KeptRows rows;
    auto table = tableShowing(rows);
    for (int i = 0; i < 3; ++i) {
        table->reloadData();
        window->layoutIfNeeded();
        table->setContentOffset({0, 200.0f * i});
        window->layoutIfNeeded();
    }
    EXPECT_EQ(table->dequeueReusableCell(""), nullptr) << "the source keeps them; the table holds none back";
    table->setContentOffset({0, 0});
    window->layoutIfNeeded();
    EXPECT_EQ(table->cellForRow({0, 0}), rows.rows.at({0, 0}).get());
    ASSERT_FALSE(rows.headers.empty());
    const auto& header = *rows.headers.back();
    EXPECT_EQ(header.text(), "letter A");
    EXPECT_EQ(header.superview(), table.get());
    EXPECT_EQ(header.frame().size.width, 200);
    EXPECT_EQ(header.frame().size.height, 22);
}

// A list whose rows are rebuilt while a finger holds a row's button, or just before it comes
// down (new data came in): the row keeps its cell, and the button is pressed.
TEST_F(TouchTest, AButtonHeldInARowFiresWhenTheRowsAreRebuiltUnderTheFinger) {
    KeptRows rows;
    auto table = tableShowing(rows);
    table->reloadData();
    window->layoutIfNeeded();
    auto play = std::make_shared<Button>(Rect{10, 5, 60, 20});
    int played = 0;
    play->addAction(ControlEvent::TouchUpInside, [&](Control&) { ++played; });
    rows.rows.at({0, 0})->addSubview(play);
    const Point centre = play->convertToWindow(play->bounds().center());

    // Rebuilt between press and lift, the lift coming before any frame.
    window->touchBegan(3, centre);
    ASSERT_TRUE(play->isHighlighted());
    table->reloadData();
    window->touchEnded(3, centre);
    EXPECT_EQ(played, 1);
    EXPECT_EQ(table->cellForRow({0, 0}), rows.rows.at({0, 0}).get());

    // Rebuilt just before the finger comes down, with no frame drawn since: the finger finds the
    // rows as they will be shown.
    table->reloadData();
    window->tap(centre);
    EXPECT_EQ(played, 2);
}

TEST_F(TouchTest, TextFieldTakesKeyboardTextWhileFocused) {
    auto field = std::make_shared<TextField>(Rect{250, 250, 200, 30});
    int changes = 0, returns = 0;
    field->addAction(ControlEvent::EditingChanged, [&](Control&) { ++changes; });
    field->addAction(ControlEvent::EditingDidEndOnExit, [&](Control&) { ++returns; });
    screen->view()->addSubview(field);
    window->insertText("x");  // nothing focused yet
    window->tap({300, 260});
    EXPECT_TRUE(field->isEditing());
    window->insertText("Pingu");
    window->insertText("\xC3\xA9");  // é
    window->deleteBackward();
    window->insertText("!");
    EXPECT_EQ(field->text(), "Pingu!");
    window->returnKey();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(returns, 1);
}

}  // namespace
}  // namespace uitest
