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
//   button is missing.
// Views scrolled partly out of their clipping ancestor are left out.
#pragma once
#include <string>
#include <vector>

namespace platform {
class Window;
}

namespace testsupport {

struct ScreenCheckOptions {
    float edgeMargin = 12;  // points between a text and the window's edges
    float rim = 3;          // points of a picture's border no text may reach into
};

std::vector<std::string> checkScreen(const platform::Window& window, const ScreenCheckOptions& options = {});

}  // namespace testsupport
