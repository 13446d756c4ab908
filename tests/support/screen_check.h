// What a player would call a badly laid out screen, read from the window's view trees as they
// are drawn (the layers the window draws, bottom first, each view over the ones before it):
//
//   auto problems = testsupport::checkScreen(app.window());
//   EXPECT_TRUE(problems.empty()) << testsupport::join(problems);
//
// - a label's text does not fit its label (it would be cut with "..." or spill out);
// - the ink of a label's text (letters and outline, as rendered) runs to the window's edge (less
//   than `edgeMargin` points from it);
// - a label's text lies over part of another view, or a view drawn later covers it;
// - a label's text reaches into the border (`rim` points) of the picture behind it;
// - a view drawn later covers part of a button (a padlock on its letters, a card over it: a
//   button sticking out from behind a panel);
// - an ad banner lies over anything of its screen but a backdrop of the whole banner;
// - the buttons on a card (a picture smaller than the window holding them) reach into its border,
//   or stand in rows where a row shorter than the longest is not centred under it: a hole where a
//   button is missing;
// - a pop-up (a see-through veil as tall as the window, with a panel picture on it) leaves part of
//   the window uncovered, or its panel does not stand in the middle of the window's width;
// - with `draw` given (the harness's snapshot): a label whose letters hardly stand out from what
//   is drawn behind them (white on snow), read back as pixels with and without the labels.
// Views scrolled partly out of their clipping ancestor are left out, and so is what lies under
// the veil of a pop-up laid into a screen's own views (the screen it stands over).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace platform {
class Window;
}

namespace testsupport {

struct ScreenCheckOptions {
    float edgeMargin = 12;  // points between a text and the window's edges
    float rim = 3;          // points of a picture's border no text may reach into
    // The window drawn as it is now, read back (AppHarness::snapshot): when given, every label's
    // letters are checked to stand out from what lies behind them.
    std::function<platform::Image()> draw;
};

std::vector<std::string> checkScreen(const platform::Window& window, const ScreenCheckOptions& options = {});

}  // namespace testsupport
