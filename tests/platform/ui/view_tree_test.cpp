// The view tree: adding, moving and removing subviews, order, tags and coordinates.
#include <gtest/gtest.h>

#include "platform/ui/view.h"

namespace uitest {
namespace {

using namespace platform;

// Builds small trees of bare views, with no window, and checks parent links, sibling order,
// lookup, coordinate conversion and hit testing. The first test follows ownership as views change
// parents; the second works from nested frames whose offsets add up.
TEST(ViewTree, SubviewsMoveBetweenParentsWithoutCycles) {
    auto a = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto b = std::make_shared<View>(Rect{10, 10, 50, 50});
    auto c = std::make_shared<View>(Rect{5, 5, 10, 10});
    a->addSubview(b);
    b->addSubview(c);
    // a already holds b, which holds c, so a would become its own descendant.
    c->addSubview(a);  // would make a cycle: refused
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(c->isDescendantOf(a.get()));

    a->addSubview(c);  // moves it
    EXPECT_TRUE(b->subviews().empty());
    EXPECT_EQ(c->superview(), a.get());
    EXPECT_EQ(a->subviews().back(), c);
    // The back of the drawing order is the front of the subviews list, and the reverse.
    a->sendSubviewToBack(c.get());
    EXPECT_EQ(a->subviews().front(), c);
    a->bringSubviewToFront(c.get());
    EXPECT_EQ(a->subviews().back(), c);

    std::weak_ptr<View> gone = b;
    b.reset();
    // The temporary from lock() keeps the view alive through the call and frees it when the
    // statement ends.
    gone.lock()->removeFromSuperview();  // the superview held the last reference
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(a->subviews().size(), 1u);
}

TEST(ViewTree, TagsOutletsAndCoordinates) {
    auto root = std::make_shared<View>(Rect{0, 0, 480, 320});
    auto panel = std::make_shared<View>(Rect{100, 50, 200, 200});
    auto knob = std::make_shared<View>(Rect{20, 30, 10, 10});
    knob->tag = 7;
    knob->outletName = "knob";
    panel->addSubview(knob);
    root->addSubview(panel);
    EXPECT_EQ(root->viewWithTag(7), knob.get());
    EXPECT_EQ(root->viewWithOutlet("knob"), knob.get());
    EXPECT_EQ(root->viewWithTag(8), nullptr);
    // Offsets add up the tree: 1 + 20 + 100 = 121 and 2 + 30 + 50 = 82.
    EXPECT_EQ(knob->convertToWindow({1, 2}), (Point{121, 82}));
    EXPECT_EQ(knob->convertFromWindow({121, 82}), (Point{1, 2}));
    EXPECT_EQ(knob->convert({0, 0}, panel.get()), (Point{20, 30}));
    EXPECT_EQ(root->hitTest({125, 85}), knob.get());
    // The knob spans x 120 to 130 in the root, so 135 falls through to the panel.
    EXPECT_EQ(root->hitTest({135, 85}), panel.get());
    EXPECT_EQ(root->hitTest({500, 10}), nullptr);
    panel->setHidden(true);
    EXPECT_FALSE(knob->isVisibleInTree());
    // Hiding the panel takes the knob out of hit testing too, leaving the root.
    EXPECT_EQ(root->hitTest({125, 85}), root.get());
}

}  // namespace
}  // namespace uitest
