// Pictures that tell whether a screen's labels and buttons lie inside the card drawn behind them.
//
//   auto problems = testsupport::checkCard(app, cardImage, {titleLabel, buttonsView}, "pause");
//   EXPECT_TRUE(problems.empty()) << testsupport::join(problems);
//
// Three pictures are read back: the screen as it is; with the contents hidden (the card alone);
// with the card hidden too. Where the second differs from the third is the card; where the
// first differs from the second are the contents. Every content pixel must lie inside the card,
// kept `rim` points in from its edge (its border), and every label must show its whole text
// (none cut short with "..." or spilling out of its frame). The pictures are saved as
// <build>/screenshots/<name>_card.png for a look.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace platform {
class View;
}

namespace testsupport {

class AppHarness;

// A box of pixels, x0/y0 included, x1/y1 excluded.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The box of the pixels where two pictures of one size differ by more than `tolerance` in a
// channel; empty when none do.
PixelBox differingBox(const platform::Image& a, const platform::Image& b, int tolerance = 32);

// What is wrong with `contents` drawn over `card` (see above); empty when nothing is.
std::vector<std::string> checkCard(AppHarness& app, platform::View* card, const std::vector<platform::View*>& contents,
                                   const std::string& name, float rim = 3);

// What comes too near the border of a panel picture `card` (a rim line around its fill, as a
// pop-up's panel has): each of `contents` (buttons, fields) must keep off the fill's edge by at
// least the rim's own thickness, on every side. The fill's edge is found in the card drawn
// alone (every view over it hidden), from its middle outwards along its middle row and column,
// where the colour jumps; the rim runs from there to the card's outer edge (its thinnest side:
// the others may carry a shadow). `draw` reads the window back (a snapshot); empty when nothing
// is wrong.
std::vector<std::string> checkClearOfRim(const std::function<platform::Image()>& draw, platform::View* card,
                                         const std::vector<platform::View*>& contents, const std::string& name);

// The labels among `views` and their descendants (visible ones) whose text does not fit.
std::vector<std::string> labelsCutShort(const std::vector<platform::View*>& views);

// The buttons among `buttons` whose picture is drawn smaller than `share` of the button, across
// or down (a target smaller than it looks hard to hit): each button's drawn pixels are read back
// (the window with it and without it, `draw` a snapshot).
std::vector<std::string> picturesSmallerThanTheirButtons(const std::function<platform::Image()>& draw,
                                                         const std::vector<platform::View*>& buttons, float share = 0.9f);

// The labels among `views` and their descendants (visible ones, laid out in several lines at
// `scale` pixels a point) where a paragraph's last word stands alone on its last line.
std::vector<std::string> lonelyLastWords(const std::vector<platform::View*>& views, float scale);

std::string join(const std::vector<std::string>& lines);

}  // namespace testsupport
