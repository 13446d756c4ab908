#include "support/screen_check.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/services/ad_banner_view.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_rasterizer.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/card_layout.h"

namespace testsupport {

namespace {

using platform::Rect;

enum class Kind { Label, Picture, Button, Banner, Fill, Other };

// One view as it is drawn: where it lands in the window and what it shows.
struct Item {
    const platform::View* view = nullptr;
    Rect rect;        // window points
    Rect text;        // labels: where the letters land
    Kind kind = Kind::Other;
    size_t layer = 0;
    size_t order = 0;  // drawing order over the whole window
};

constexpr float kSlack = 0.5f;  // points of rounding forgiven

bool intersects(const Rect& a, const Rect& b) {
    return std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX()) > kSlack &&
           std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()) > kSlack;
}
bool holds(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

std::string describe(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.minX() << ", " << r.minY() << " " << r.size.width << "x" << r.size.height << "]";
    return s.str();
}

std::string name(const Item& item) {
    const platform::View& v = *item.view;
    std::string what = v.typeName();
    if (!v.outletName.empty()) what += " " + v.outletName;
    if (const auto* l = dynamic_cast<const platform::Label*>(&v)) what += " \"" + l->text() + "\"";
    if (const auto* i = dynamic_cast<const platform::ImageView*>(&v); i && !i->imageName().empty())
        what += " " + i->imageName();
    if (const auto* b = dynamic_cast<const platform::Button*>(&v)) {
        const platform::ControlState s = b->currentState();
        const std::string shown = !b->image(s).empty() ? b->image(s) : b->backgroundImage(s);
        if (!shown.empty()) what += " " + shown;
        else if (!b->title(s).empty()) what += " \"" + b->title(s) + "\"";
    }
    return what + " " + describe(item.rect);
}

bool isAncestor(const platform::View* maybe, const platform::View* of) { return of != maybe && of->isDescendantOf(maybe); }
bool related(const Item& a, const Item& b) { return isAncestor(a.view, b.view) || isAncestor(b.view, a.view); }

// What a view shows, or nothing worth checking (Kind::Other).
Kind kindOf(const platform::View& v) {
    if (const auto* l = dynamic_cast<const platform::Label*>(&v))
        return !l->text().empty() && l->style.color.a > 0 ? Kind::Label : Kind::Other;
    if (dynamic_cast<const platform::AdBannerView*>(&v)) return Kind::Banner;
    if (const auto* i = dynamic_cast<const platform::ImageView*>(&v))
        return !i->imageName().empty() || i->picture() ? Kind::Picture : Kind::Other;
    if (const auto* b = dynamic_cast<const platform::Button*>(&v)) {
        const platform::ControlState s = b->currentState();
        if (!b->image(s).empty() || !b->backgroundImage(s).empty() || !b->title(s).empty() ||
            b->backgroundColor().a > 0.05f)
            return Kind::Button;
        return Kind::Other;
    }
    if (dynamic_cast<const platform::Switch*>(&v)) return Kind::Picture;
    if (const auto* a = dynamic_cast<const platform::ActivityIndicator*>(&v))
        return a->isAnimating() ? Kind::Picture : Kind::Other;
    return v.backgroundColor().a > 0.05f ? Kind::Fill : Kind::Other;
}

// Where the ink of `label` (at `rect` in the window) lands: its text rendered and placed as the
// canvas places it, then the box of its painted pixels (letters and outline).
Rect textRect(const platform::Label& label, const Rect& rect) {
    const platform::TextStyle& style = label.style;
    const float scale = platform::ScreenMetrics::current().scale;
    const platform::Image ink = platform::TextRasterizer::shared().render(label.text(), style, scale, rect.size.width);
    if (ink.empty()) return {rect.midX(), rect.midY(), 0, 0};
    const float pad = style.hasOutline() ? std::max(1.f, std::round(style.outlineWidth * scale)) / scale : 0;
    const platform::Size points{ink.width / scale, ink.height / scale};
    const float lettersWidth = points.width - 2 * pad - std::abs(style.outlineOffset.x);
    const float lettersHeight = points.height - 2 * pad - std::abs(style.outlineOffset.y);
    float x = rect.minX();
    if (style.alignment == platform::TextAlignment::Center) x = rect.midX() - lettersWidth / 2;
    else if (style.alignment == platform::TextAlignment::Right) x = rect.maxX() - lettersWidth;
    float y = rect.midY() - lettersHeight / 2;
    x -= pad + std::max(0.f, -style.outlineOffset.x);
    y -= pad + std::max(0.f, -style.outlineOffset.y);
    int x0 = ink.width, y0 = ink.height, x1 = 0, y1 = 0;
    for (int py = 0; py < ink.height; ++py)
        for (int px = 0; px < ink.width; ++px)
            if (ink.pixel(px, py)[3] > 24) {
                x0 = std::min(x0, px), y0 = std::min(y0, py);
                x1 = std::max(x1, px + 1), y1 = std::max(y1, py + 1);
            }
    if (x1 <= x0) return {rect.midX(), rect.midY(), 0, 0};
    return {x + x0 / scale, y + y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale};
}

// A view scrolled partly out of its clipping ancestor is left out with everything on it (a
// card at the end of a strip); a view larger than the clip (the strip) is looked into.
void collect(const platform::View& v, size_t layer, const std::optional<Rect>& clip, std::vector<Item>& items) {
    if (v.isHidden() || v.alpha() <= 0.02f) return;
    const Rect bounds = v.bounds();
    const Rect rect{v.convertToWindow(bounds.origin), bounds.size};
    const bool whole = !clip || holds(*clip, rect);
    const bool fits = !clip || (rect.size.width <= clip->size.width + kSlack && rect.size.height <= clip->size.height + kSlack);
    if (!whole && fits) return;
    if (whole) {
        Item item{&v, rect, {}, kindOf(v), layer, items.size()};
        if (item.kind == Kind::Label) item.text = textRect(static_cast<const platform::Label&>(v), rect);
        if (item.kind != Kind::Other) items.push_back(item);
    }
    std::optional<Rect> inner = clip;
    if (v.clipsToBounds) inner = clip ? rect.intersection(*clip) : rect;
    for (const auto& child : v.subviews()) collect(*child, layer, inner, items);
}

bool isPictureLike(const Item& i) { return i.kind == Kind::Picture || i.kind == Kind::Button; }

// A see-through fill: what a pop-up lays over the screen under it.
bool isVeil(const Item& i) { return i.kind == Kind::Fill && i.view->backgroundColor().a * i.view->alpha() < 0.95f; }

void checkLabel(const Item& label, const std::vector<Item>& items, const Rect& window, const ScreenCheckOptions& o,
                std::vector<std::string>& problems) {
    for (const std::string& cut : labelsCutShort({const_cast<platform::View*>(label.view)}))
        problems.push_back(name(label) + ": " + cut);
    const Rect& t = label.text;
    if (!holds(window.insetBy(o.edgeMargin, o.edgeMargin), t))
        problems.push_back(name(label) + ": its text " + describe(t) + " runs to the window's edge");
    // The innermost picture behind the text holding it is its backdrop; any other view that
    // meets the text lies over it or under part of it.
    const Item* backdrop = nullptr;
    for (const Item& other : items) {
        if (&other == &label || other.layer != label.layer || isAncestor(label.view, other.view)) continue;
        if (!intersects(other.rect, t)) continue;
        const bool behind = other.order < label.order;
        const platform::Point centre{t.midX(), t.midY()};
        if (behind && (other.rect.contains(centre) || isAncestor(other.view, label.view))) {
            if (isPictureLike(other) &&
                (backdrop == nullptr || other.rect.size.width * other.rect.size.height <=
                                            backdrop->rect.size.width * backdrop->rect.size.height))
                backdrop = &other;
            if (!holds(other.rect, t)) problems.push_back(name(label) + ": its text runs out of " + name(other));
            continue;
        }
        problems.push_back(name(label) + ": its text " + describe(t) + (behind ? " lies over part of " : " is covered by ") +
                           name(other));
    }
    if (backdrop != nullptr && !holds(backdrop->rect.insetBy(o.rim, o.rim), t))
        problems.push_back(name(label) + ": its text " + describe(t) + " reaches into the border of " + name(*backdrop));
}

// A button's rows on its card: a shorter row is centred under the longest. A row where a text or a
// field stands beside its buttons (a name and its Edit button, a field and its Play button) is a
// line of its own, not a row of the grid.
void checkRows(const std::vector<const Item*>& buttons, const std::vector<const Item*>& others, const Item& card,
               std::vector<std::string>& problems) {
    std::vector<std::vector<const Item*>> rows;
    for (const Item* b : buttons) {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
            return std::abs(r.front()->rect.midY() - b->rect.midY()) < std::min(r.front()->rect.size.height, b->rect.size.height) / 2;
        });
        if (row == rows.end()) rows.push_back({b});
        else row->push_back(b);
    }
    size_t longest = 0;
    float left = 0, right = 0;
    for (const auto& r : rows) longest = std::max(longest, r.size());
    if (longest < 2) return;
    bool first = true;
    for (const auto& r : rows) {
        if (r.size() != longest) continue;
        for (const Item* b : r) {
            left = first ? b->rect.minX() : std::min(left, b->rect.minX());
            right = first ? b->rect.maxX() : std::max(right, b->rect.maxX());
            first = false;
        }
    }
    const auto beside = [&](const std::vector<const Item*>& r) {
        return std::any_of(others.begin(), others.end(), [&](const Item* o) {
            if (std::abs(o->rect.midY() - r.front()->rect.midY()) >= r.front()->rect.size.height / 2) return false;
            return std::none_of(r.begin(), r.end(), [&](const Item* b) { return intersects(o->rect, b->rect); });
        });
    };
    for (const auto& r : rows) {
        if (r.size() == longest || beside(r)) continue;
        float x0 = r.front()->rect.minX(), x1 = r.front()->rect.maxX();
        for (const Item* b : r) x0 = std::min(x0, b->rect.minX()), x1 = std::max(x1, b->rect.maxX());
        if (std::abs((x0 + x1) / 2 - (left + right) / 2) > 3)
            problems.push_back(name(*r.front()) + ": its row on " + name(card) +
                               " is not centred under the longest: a hole where a button is missing");
    }
}

// Pop-ups: a see-through veil as tall as the window (what a pop-up lays over the screen under
// it) with its largest picture as the panel. The veil covers the whole window and the panel
// stands in the middle of its width (how high it stands is the layout's: a text entry keeps
// above where a keyboard comes).
void checkPopUps(const std::vector<Item>& items, const Rect& window, std::vector<std::string>& problems) {
    const auto area = [](const Rect& r) { return r.size.width * r.size.height; };
    for (const Item& veil : items) {
        if (!isVeil(veil) || veil.rect.size.height < window.size.height - kSlack || veil.rect.size.width < window.size.width / 2)
            continue;
        const Item* panel = nullptr;
        for (const Item& p : items) {
            if (p.kind != Kind::Picture || !dynamic_cast<const platform::ImageView*>(p.view) || !isAncestor(veil.view, p.view))
                continue;
            if (area(p.rect) > 0.8f * area(window)) continue;
            if (panel == nullptr || area(p.rect) > area(panel->rect)) panel = &p;
        }
        if (panel == nullptr) continue;
        if (!holds(veil.rect, window))
            problems.push_back("the veil " + describe(veil.rect) + " of the pop-up " + name(*panel) +
                               " leaves part of the window uncovered");
        const float off = panel->rect.midX() - window.midX();
        if (std::abs(off) > 1) {
            std::ostringstream s;
            s << "the pop-up " << name(*panel) << " stands " << std::abs(off) << " points " << (off < 0 ? "left" : "right")
              << " of the window's middle";
            problems.push_back(s.str());
        }
    }
}

// How light a pixel of the window looks (the window is opaque: no alpha to mind).
int luma(const std::uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }

// Labels whose letters hardly stand out from what lies behind them: the window is read back with
// its labels and without, and where a label's letters land, most of its ink (the pixels the
// letters change at all) must change the picture clearly, letters or outline.
void checkReadable(const std::vector<Item>& items, const Rect& window, const std::function<platform::Image()>& draw,
                   std::vector<std::string>& problems) {
    constexpr int kInk = 12;    // a change of lightness the letters make at all
    constexpr int kClear = 64;  // one that reads
    std::vector<const Item*> labels;
    for (const Item& i : items)
        if (i.kind == Kind::Label && i.text.size.width > 0 && i.text.size.height > 0) labels.push_back(&i);
    if (labels.empty()) return;
    const platform::Image shown = draw();
    for (const Item* l : labels) const_cast<platform::View*>(l->view)->setHidden(true);
    const platform::Image bare = draw();
    for (const Item* l : labels) const_cast<platform::View*>(l->view)->setHidden(false);
    if (shown.empty() || shown.width != bare.width || shown.height != bare.height) {
        problems.push_back("the window could not be read back to tell its labels from what lies behind them");
        return;
    }
    const float sx = shown.width / window.size.width, sy = shown.height / window.size.height;
    for (const Item* l : labels) {
        const Rect t = l->text.intersection(window);
        const int x0 = std::max(0, static_cast<int>(std::floor(t.minX() * sx)));
        const int x1 = std::min(shown.width, static_cast<int>(std::ceil(t.maxX() * sx)));
        const int y0 = std::max(0, static_cast<int>(std::floor(t.minY() * sy)));
        const int y1 = std::min(shown.height, static_cast<int>(std::ceil(t.maxY() * sy)));
        int ink = 0, clear = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int d = std::abs(luma(shown.pixel(x, y)) - luma(bare.pixel(x, y)));
                ink += d > kInk;
                clear += d >= kClear;
            }
        if (ink == 0) {
            problems.push_back(name(*l) + ": its letters do not show against what lies behind them");
        } else if (clear * 4 < ink) {
            std::ostringstream s;
            s << name(*l) << ": its letters hardly stand out from what lies behind them (" << (100 * clear / ink)
              << "% of their ink reads)";
            problems.push_back(s.str());
        }
    }
}

}  // namespace

std::vector<std::string> checkScreen(const platform::Window& window, const ScreenCheckOptions& options) {
    std::vector<platform::View*> layers = window.layers();
    const Rect whole = window.bounds();
    // What lies under a layer hiding the whole window is not seen.
    for (size_t i = layers.size(); i-- > 0;) {
        if (layers[i] != nullptr && platform::coversOpaquely(*layers[i], whole)) {
            layers.erase(layers.begin(), layers.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    std::vector<Item> items;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] != nullptr) collect(*layers[i], i, std::nullopt, items);

    // A view wholly under a later picture or opaque fill is hidden by it (the pause screen's
    // buttons under the game-over card): it is left out.
    const auto hides = [](const Item& cover, const Item& under) {
        if (cover.order <= under.order || isAncestor(under.view, cover.view) || !holds(cover.rect, under.rect)) return false;
        if (cover.kind == Kind::Picture) return dynamic_cast<const platform::ImageView*>(cover.view) != nullptr;
        return cover.kind == Kind::Fill && cover.view->backgroundColor().a * cover.view->alpha() >= 0.95f;
    };
    std::vector<Item> shown;
    for (const Item& item : items)
        if (std::none_of(items.begin(), items.end(), [&](const Item& c) { return hides(c, item); })) shown.push_back(item);
    items = std::move(shown);

    // A pop-up laid into a screen's own views (a see-through veil over the whole window that is not
    // the screen itself) stands over that screen as a layer of its own: what lies under its veil is
    // the screen, looked at before the pop-up came, and is left out.
    std::optional<size_t> veil;
    for (const Item& item : items)
        if (isVeil(item) && holds(item.rect, whole) && item.view != layers[item.layer]) veil = item.order;
    if (veil) std::erase_if(items, [&](const Item& item) { return item.order < *veil; });

    std::vector<std::string> problems;
    for (const Item& item : items) {
        if (item.kind == Kind::Label) checkLabel(item, items, whole, options, problems);
        if (item.kind == Kind::Button) {
            for (const Item& over : items) {
                if (over.order <= item.order || related(over, item) || !intersects(over.rect, item.rect)) continue;
                if (holds(over.rect, item.rect) || holds(item.rect, over.rect)) continue;
                problems.push_back(name(over) + " covers part of " + name(item));
            }
        }
        if (item.kind == Kind::Banner) {
            for (const Item& other : items) {
                if (&other == &item || other.layer != item.layer || related(other, item) || other.kind == Kind::Banner)
                    continue;
                if (intersects(other.rect, item.rect) && !(other.order < item.order && holds(other.rect, item.rect)))
                    problems.push_back("the ad banner " + describe(item.rect) + " lies over " + name(other));
            }
        }
    }
    // Cards: pictures smaller than the window that hold buttons drawn over them.
    for (const Item& card : items) {
        if (card.kind != Kind::Picture && card.kind != Kind::Fill) continue;
        if (card.rect.size.width * card.rect.size.height > 0.8f * whole.size.width * whole.size.height) continue;
        std::vector<const Item*> buttons, others;
        for (const Item& b : items) {
            if (b.order < card.order || b.layer != card.layer || !holds(card.rect, b.rect)) continue;
            if (b.kind == Kind::Label || b.kind == Kind::Fill) others.push_back(&b);
            if (b.kind != Kind::Button) continue;
            // Only the card's own: not those of a smaller card on it.
            const bool onInnerCard = std::any_of(items.begin(), items.end(), [&](const Item& c) {
                return &c != &card && (c.kind == Kind::Picture || c.kind == Kind::Fill) && c.order > card.order &&
                       c.order < b.order && c.layer == card.layer && holds(card.rect, c.rect) && holds(c.rect, b.rect) &&
                       !holds(b.rect, c.rect);
            });
            if (!onInnerCard) buttons.push_back(&b);
        }
        checkRows(buttons, others, card, problems);
        for (const Item* b : buttons)
            if (!holds(card.rect.insetBy(options.rim, options.rim), b->rect))
                problems.push_back(name(*b) + " reaches into the border of " + name(card));
    }
    checkPopUps(items, whole, problems);
    if (options.draw) checkReadable(items, whole, options.draw, problems);
    // One line for each fault (a strip's three slots lie in one place).
    std::vector<std::string> once;
    for (const std::string& p : problems)
        if (std::find(once.begin(), once.end(), p) == once.end()) once.push_back(p);
    return once;
}

}  // namespace testsupport
