/*
 * Checks the layout of cards by drawing them: a view is hidden between two drawings, and the box
 * around the changed pixels tells where it had been drawn. Label checks compare measured text with
 * the label's room instead. The checks return their problems as sentences, an empty list meaning
 * none, and show the views they hid again before returning. A draw callback must therefore render
 * the views' present state at each call.
 */
#include "support/card_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/text_rasterizer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/harness.h"

namespace testsupport {

// The box starts inside out, so the first differing pixel sets all four edges. The right and
// bottom edges are exclusive: a lone pixel at (3, 4) gives 3, 4 .. 4, 5. Alpha is not compared,
// and pictures of different sizes give the same result as equal ones, so callers must pass
// drawings of one size.
PixelBox differingBox(const platform::Image& a, const platform::Image& b, int tolerance) {
    PixelBox box{a.width, a.height, 0, 0};
    if (a.width != b.width || a.height != b.height) return {};
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::uint8_t* p = a.pixel(x, y);
            const std::uint8_t* q = b.pixel(x, y);
            bool differs = false;
            // A channel has to differ by more than the tolerance: with 8, 100 against 108 counts
            // as equal and 100 against 109 does not.
            for (int c = 0; c < 3 && !differs; ++c) differs = std::abs(int(p[c]) - int(q[c])) > tolerance;
            if (!differs) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    }
    return box.empty() ? PixelBox{} : box;
}

namespace {

std::string describe(const PixelBox& b, float scale) {
    std::ostringstream s;
    s << "[" << b.x0 / scale << ", " << b.y0 / scale << " .. " << b.x1 / scale << ", " << b.y1 / scale << "]";
    return s.str();
}

// Calls f on a view before its children, and leaves out the whole subtree of a hidden or nearly
// transparent view, since nothing in it can be seen.
void eachVisible(platform::View* v, const std::function<void(platform::View&)>& f) {
    if (v == nullptr || v->isHidden() || v->alpha() <= 0.01f) return;
    f(*v);
    for (const auto& child : v->subviews()) eachVisible(child.get(), f);
}

}  // namespace

std::vector<std::string> labelsCutShort(const std::vector<platform::View*>& views) {
    std::vector<std::string> problems;
    const float scale = platform::ScreenMetrics::current().scale;
    for (platform::View* root : views) {
        eachVisible(root, [&](platform::View& v) {
            const auto* label = dynamic_cast<const platform::Label*>(&v);
            // eachVisible looks only from the given root downwards, so the label is also asked
            // about its visibility in the whole tree.
            if (label == nullptr || label->text().empty() || !label->isVisibleInTree()) return;
            const platform::Size room = label->bounds().size;
            // A one-line label is measured with 0 in place of its width, so text that is too long
            // shows up as width. Other labels are measured within their own width, so their
            // overflow shows up as height.
            const bool oneLine = label->style.numberOfLines == 1;
            const platform::Size needed =
                platform::TextRasterizer::shared().measure(label->text(), label->style, scale, oneLine ? 0 : room.width);
            // The slack absorbs rounding in the measurement: a label of 100 x 20 points passes
            // with text of 100.5 x 22.
            if (needed.width > room.width + 0.5f || needed.height > room.height + 2.0f) {
                std::ostringstream s;
                s << "\"" << label->text() << "\" needs " << needed.width << " x " << needed.height << " points but has "
                  << room.width << " x " << room.height;
                problems.push_back(s.str());
            }
        });
    }
    return problems;
}

std::vector<std::string> picturesSmallerThanTheirButtons(const std::function<platform::Image()>& draw,
                                                         const std::vector<platform::View*>& buttons, float share) {
    std::vector<std::string> problems;
    for (platform::View* button : buttons) {
        // A missing or invisible button counts as a problem and is not skipped, so a check cannot
        // pass because nothing was there.
        if (button == nullptr || !button->isVisibleInTree() || button->window() == nullptr) {
            problems.push_back("a button is not on screen");
            continue;
        }
        const platform::Image with = draw();
        button->setHidden(true);
        const PixelBox drawn = differingBox(with, draw(), 8);
        button->setHidden(false);
        // Pixels per point come from the picture itself: 800 pixels across a window of 400 points
        // make 2.
        const float scale = static_cast<float>(with.width) / button->window()->bounds().size.width;
        const platform::Size frame = button->bounds().size;
        const float across = (drawn.x1 - drawn.x0) / scale, down = (drawn.y1 - drawn.y0) / scale;
        // Both directions must reach the share: at 0.8, a button of 50 x 40 points needs a picture
        // of at least 40 x 32.
        if (across >= share * frame.width && down >= share * frame.height) continue;
        std::ostringstream s;
        s << button->typeName() << " " << button->outletName << " of " << frame.width << " x " << frame.height
          << " points draws its picture " << across << " x " << down;
        problems.push_back(s.str());
    }
    return problems;
}

std::vector<std::string> lonelyLastWords(const std::vector<platform::View*>& views, float scale) {
    std::vector<std::string> problems;
    for (platform::View* root : views) {
        eachVisible(root, [&](platform::View& v) {
            const auto* label = dynamic_cast<const platform::Label*>(&v);
            if (label == nullptr || label->style.numberOfLines == 1) return;
            const float width = label->bounds().size.width;
            const auto height = [&](const std::string& text) {
                return platform::TextRasterizer::shared().measure(text, label->style, scale, width).height;
            };
            // A paragraph whose last word, taken away, takes its last line with it.
            std::string text = label->text();
            for (size_t start = 0; start <= text.size();) {
                // The last paragraph has no newline, so find gives npos and min turns it into the
                // text's length. For "a\nb" the paragraphs start at 0 and 2, and the next start,
                // 4, ends the loop.
                const size_t end = std::min(text.find('\n', start), text.size());
                const std::string paragraph = text.substr(start, end - start);
                const size_t space = paragraph.find_last_of(' ');
                // If three lines of 20 points shrink to 40 without the last word, that word stood
                // alone. A paragraph of one word has no space and is passed over, and one that
                // fits on a single line keeps its height.
                if (space != std::string::npos && height(paragraph.substr(0, space)) + 0.5f < height(paragraph))
                    problems.push_back("\"" + paragraph + "\" leaves \"" + paragraph.substr(space + 1) +
                                       "\" alone on its last line");
                start = end + 1;
            }
        });
    }
    return problems;
}

std::vector<std::string> checkCard(AppHarness& app, platform::View* card, const std::vector<platform::View*>& contents,
                                   const std::string& name, float rim) {
    std::vector<std::string> problems;
    if (card == nullptr || !card->isVisibleInTree()) return {name + ": no card on screen"};
    const float scale = app.window().metrics().scale;
    // Returns how each view stood before, so that restore does not reveal one that was already
    // hidden. A null view still gets an entry, which keeps both lists in step.
    auto hide = [](const std::vector<platform::View*>& views, bool hidden) {
        std::vector<bool> before;
        for (platform::View* v : views) {
            before.push_back(v && v->isHidden());
            if (v) v->setHidden(hidden);
        }
        return before;
    };
    auto restore = [](const std::vector<platform::View*>& views, const std::vector<bool>& before) {
        for (size_t i = 0; i < views.size(); ++i)
            if (views[i]) views[i]->setHidden(before[i]);
    };
    app.saveSnapshot(name + "_card");
    const platform::Image all = app.snapshot();
    // The contents stay hidden through both of the next pictures, so the last two differ by the
    // card alone and the first two by the contents alone.
    const std::vector<bool> shown = hide(contents, true);
    const platform::Image cardOnly = app.snapshot();
    card->setHidden(true);
    const platform::Image none = app.snapshot();
    card->setHidden(false);
    restore(contents, shown);

    PixelBox cardBox = differingBox(cardOnly, none);
    const PixelBox contentBox = differingBox(all, cardOnly);
    if (cardBox.empty()) return {name + ": the card draws nothing"};
    if (contentBox.empty()) return {name + ": the contents draw nothing"};
    // The rim is given in points and the boxes are in pixels: 6 points at scale 2 take 12 pixels
    // off each side, so 100 .. 500 becomes 112 .. 488. Contents may touch that inner edge but not
    // cross it.
    const int inset = static_cast<int>(std::lround(rim * scale));
    cardBox = {cardBox.x0 + inset, cardBox.y0 + inset, cardBox.x1 - inset, cardBox.y1 - inset};
    if (contentBox.x0 < cardBox.x0 || contentBox.y0 < cardBox.y0 || contentBox.x1 > cardBox.x1 ||
        contentBox.y1 > cardBox.y1) {
        problems.push_back(name + ": contents " + describe(contentBox, scale) + " reach past the card's inside " +
                           describe(cardBox, scale));
    }
    // The labels are checked only after restore, because labelsCutShort passes over hidden views.
    for (const std::string& cut : labelsCutShort(contents)) problems.push_back(name + ": " + cut);
    return problems;
}

namespace {

bool jumps(const platform::Image& picture, int x0, int y0, int x1, int y1) {
    const std::uint8_t* p = picture.pixel(x0, y0);
    const std::uint8_t* q = picture.pixel(x1, y1);
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(q[c])) > 48) return true;
    return false;
}

// From (x, y) in steps of (dx, dy) until the colour jumps: the last pixel before the jump.
std::pair<int, int> walkToJump(const platform::Image& picture, int x, int y, int dx, int dy) {
    // Each pixel is compared with its neighbour and not with the starting one, so a soft gradient
    // across the fill does not stop the walk. The picture's edge does.
    while (x + dx >= 0 && y + dy >= 0 && x + dx < picture.width && y + dy < picture.height &&
           !jumps(picture, x, y, x + dx, y + dy)) {
        x += dx;
        y += dy;
    }
    return {x, y};
}

}  // namespace

std::vector<std::string> checkClearOfRim(const std::function<platform::Image()>& draw, platform::View* card,
                                         const std::vector<platform::View*>& contents, const std::string& name) {
    if (card == nullptr || !card->isVisibleInTree() || card->superview() == nullptr) return {name + ": no card on screen"};
    // Everything drawn over the card in its view, and the contents, hidden: the card alone.
    std::vector<platform::View*> over;
    // Later subviews are drawn over earlier ones, so those after the card can cover it. The flag
    // is set after the push, which keeps the card itself out of the list.
    bool after = false;
    for (const auto& sibling : card->superview()->subviews()) {
        if (after && !sibling->isHidden()) over.push_back(sibling.get());
        after = after || sibling.get() == card;
    }
    // Contents may also lie inside the card or elsewhere, so they are added unless already listed.
    // Only visible views are collected, which is why all of them can simply be shown again
    // afterwards.
    for (platform::View* v : contents)
        if (v && !v->isHidden() && std::find(over.begin(), over.end(), v) == over.end()) over.push_back(v);
    const platform::Image all = draw();
    for (platform::View* v : over) v->setHidden(true);
    const platform::Image alone = draw();
    card->setHidden(true);
    const platform::Image none = draw();
    card->setHidden(false);
    for (platform::View* v : over) v->setHidden(false);
    const PixelBox outer = differingBox(alone, none);
    if (outer.empty()) return {name + ": the card draws nothing"};
    const float scale = static_cast<float>(all.width) / card->window()->bounds().size.width;

    const int xc = (outer.x0 + outer.x1) / 2, yc = (outer.y0 + outer.y1) / 2;
    // The walks run from the card's middle on the bare card, where no contents can stop them. With
    // an outer box of 100 .. 500 and stops at 112 and 487, the added 1 gives a fill of 112 .. 488
    // and a rim of 12.
    const PixelBox fill{walkToJump(alone, xc, yc, -1, 0).first, walkToJump(alone, xc, yc, 0, -1).second,
                        walkToJump(alone, xc, yc, 1, 0).first + 1, walkToJump(alone, xc, yc, 0, 1).second + 1};
    const int rim = std::min({fill.x0 - outer.x0, fill.y0 - outer.y0, outer.x1 - fill.x1, outer.y1 - fill.y1});
    if (rim <= 0) return {name + ": the card shows no rim around its fill"};

    std::vector<std::string> problems;
    for (platform::View* v : contents) {
        if (v == nullptr || v->isHidden()) continue;
        v->setHidden(true);
        // Only this view is hidden while the others stay, so the box holds what it visibly adds. A
        // view that changes no pixel is passed over.
        const PixelBox drawn = differingBox(all, draw());
        v->setHidden(false);
        if (drawn.empty()) continue;
        // The smallest distance to the fill's four edges, negative when the view reaches beyond
        // one. With a rim of 12 and a fill starting at 112, a view drawn from 120 is reported and
        // one from 124 passes.
        const int nearest = std::min({drawn.x0 - fill.x0, drawn.y0 - fill.y0, fill.x1 - drawn.x1, fill.y1 - drawn.y1});
        if (nearest >= rim) continue;
        std::ostringstream s;
        s << name << ": " << v->typeName() << " " << v->outletName << " " << describe(drawn, scale) << " comes within "
          << nearest / scale << " points of the fill's edge " << describe(fill, scale) << " of the card, whose rim is "
          << rim / scale << " points thick";
        problems.push_back(s.str());
    }
    return problems;
}

// An empty list gives an empty string, so the result can serve directly as a test's message.
std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

}  // namespace testsupport
