/*
 * Builds the view of one leaderboard in code: a title, a card with the best and latest scores, and
 * a Done button. loadView() looks up the board, picks its scores from those the service has
 * reported and lays out rows downwards until the card is full. The content is fixed when
 * loadView() runs, so category has to be set before it, and later scores do not appear by
 * themselves. Done only tells the delegate.
 */
#include "platform/services/leaderboard_screen.h"

#include <algorithm>
#include <vector>

#include "platform/services/leaderboard_catalog.h"
#include "platform/services/leaderboard_service.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/panel_picture.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

namespace {

std::shared_ptr<Label> makeLabel(Rect frame, const std::string& text, float size, bool bold, Color color,
                                 TextAlignment alignment = TextAlignment::Left) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(bold ? "DejaVuSans-Bold" : "DejaVuSans", size);
    label->setTextColor(color);
    label->setAlignment(alignment);
    return label;
}

// A picture of `look` filling `frame`, drawn at the screen's density.
std::shared_ptr<ImageView> panelView(Rect frame, const PanelLook& look) {
    auto view = std::make_shared<ImageView>(frame);
    view->setPicture(std::make_shared<const Image>(panelPicture(frame.size, ScreenMetrics::current().scale, look)));
    return view;
}

const Color kNight = Color::rgb(11, 44, 85), kSky = Color::rgb(47, 143, 224), kGold = Color::rgb(255, 224, 112),
            kSoft = Color::rgb(200, 222, 246);

}  // namespace

LeaderboardScreen::LeaderboardScreen() : ViewController() {}

void LeaderboardScreen::loadView() {
    const Rect bounds = ScreenMetrics::current().bounds();
    const float k = bounds.size.height / 320.0f;  // points grow with the screen (a tablet's are 2.4x)
    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(kNight);
    root->addSubview(panelView(bounds, {0, kSky, kNight}));

    const std::optional<LeaderboardInfo> board = leaderboardInfo(category);
    // Points into the local board, so it is valid only within loadView(). Null means the catalogue
    // lacks this category, and the title falls back to the category itself.
    const LeaderboardInfo* info = board ? &*board : nullptr;
    const std::string title = info ? info->title : (category.empty() ? std::string("Leaderboard") : category);
    // Keeps 94 units free on both sides, so the title stays centred and ends 10 units before the
    // Done button, which starts 84 units from the right edge.
    auto titleLabel = makeLabel({94 * k, 10 * k, bounds.size.width - 188 * k, 30 * k}, title, 20 * k, true,
                                Color::white(), TextAlignment::Center);
    titleLabel->setOutline(kNight, 1.5f * k);
    root->addSubview(titleLabel);

    // A card with the player's best score on this board and the latest ones below it, each on
    // a band of its own: the name of the line on the left, its score on the right.
    const Rect card{24 * k, 50 * k, bounds.size.width - 48 * k, bounds.size.height - 64 * k};
    root->addSubview(panelView(card, {14 * k, Color::rgb(31, 94, 158), Color::rgb(16, 58, 102), Color::white().withAlpha(0.9f), 2 * k}));
    // An unpainted view with the card's frame: rows added to it are placed from the card's corner,
    // not the screen's.
    auto panel = std::make_shared<View>(card);
    root->addSubview(panel);
    const float band = 28 * k, left = 14 * k, inner = card.size.width - 2 * left;
    float y = 14 * k;
    // Adds a row at y and moves y down by one band. The strip is 4 units shorter than the band,
    // which leaves the gap between rows. An empty value gets no label.
    const auto addRow = [&](const std::string& name, const std::string& value, float size, Color nameColor, Color valueColor) {
        panel->addSubview(panelView({left, y, inner, band - 4 * k}, {8 * k, Color::white().withAlpha(0.12f), Color::white().withAlpha(0.06f)}));
        const Rect row{left + 10 * k, y, inner / 2 - 10 * k, band - 4 * k};
        panel->addSubview(makeLabel(row, name, size, true, nameColor));
        if (!value.empty())
            panel->addSubview(makeLabel({left + inner / 2, y, inner / 2 - 10 * k, band - 4 * k}, value, size, true,
                                        valueColor, TextAlignment::Right));
        y += band;
    };

    std::vector<LeaderboardScore> scores;
    for (const LeaderboardScore& s : LeaderboardService::shared().reportedScores())
        if (s.category == category) scores.push_back(s);
    if (scores.empty()) {
        addRow("No scores yet", "", 15 * k, kSoft, kSoft);
    } else {
        // A board without a catalogue entry is ranked with the lowest value as best.
        const bool lower = info == nullptr || info->lowerIsBetter;
        // The comparison is turned round when higher is better, so min_element then finds the
        // highest. For 300, 250 and 280 it picks 250 if lower is better, otherwise 300. Among
        // equal scores the first in the list is taken.
        const auto best = std::min_element(scores.begin(), scores.end(), [lower](const auto& a, const auto& b) {
            return lower ? a.value < b.value : a.value > b.value;
        });
        addRow("Your best", formatLeaderboardScore(info, best->value), 15 * k, Color::white(), kGold);
        y += 6 * k;
        bool first = true;
        // Walks from the end of the list, so the last score reported is titled "Latest". A row
        // must fit whole above a 10-unit margin: the card is 256 units high and rows start at 48,
        // so seven fit, the last ending at 244 of the 246 allowed. All sizes scale with k, so the
        // count does not depend on the screen.
        for (auto it = scores.rbegin(); it != scores.rend() && y + band <= card.size.height - 10 * k; ++it) {
            addRow(first ? "Latest" : "Earlier", formatLeaderboardScore(info, it->value), 13 * k, kSoft, Color::white());
            first = false;
        }
    }

    const Rect doneFrame{bounds.size.width - 84 * k, 10 * k, 74 * k, 30 * k};
    auto button = std::make_shared<Button>(doneFrame);
    // The button's face, under its title.
    button->insertSubview(panelView({0, 0, doneFrame.size.width, doneFrame.size.height},
                                    {15 * k, Color::rgb(108, 196, 255), Color::rgb(29, 95, 153), Color::white().withAlpha(0.9f), 1.5f * k}),
                          0);
    button->setTitle("Done");
    button->setTitleColor(Color::white());
    if (Label* t = button->titleLabel()) t->setFont("DejaVuSans-Bold", 15 * k);
    // Captures a bare this, so the button must not be used after the screen is gone.
    button->addAction(ControlEvent::TouchUpInside, [this](Control&) { done(); });
    root->addSubview(button);
    setView(root);
}

// The screen does not take itself down; that is left to the delegate, and without one the button
// does nothing.
void LeaderboardScreen::done() {
    if (leaderboardDelegate) leaderboardDelegate->leaderboardScreenDidFinish(*this);
}

}  // namespace platform
