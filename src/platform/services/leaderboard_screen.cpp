#include "platform/services/leaderboard_screen.h"

#include <algorithm>

#include "platform/services/leaderboard_catalog.h"
#include "platform/services/leaderboard_service.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

namespace {
std::shared_ptr<Label> texto(Rect frame, const std::string& text, float size, bool bold, Color color,
                             TextAlignment alignment = TextAlignment::Left) {
    auto label = std::make_shared<Label>(frame);
    label->setText(text);
    label->setFont(bold ? "DejaVuSans-Bold" : "DejaVuSans", size);
    label->setTextColor(color);
    label->setAlignment(alignment);
    return label;
}
}  // namespace

LeaderboardScreen::LeaderboardScreen() : ViewController() {}

void LeaderboardScreen::loadView() {
    const Rect bounds = ScreenMetrics::current().bounds();
    const float k = bounds.size.height / 320.0f;  // points grow with the screen (a tablet's are 2.4x)
    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::rgb(24, 40, 72));

    const std::optional<LeaderboardInfo> board = leaderboardInfo(category);
    const LeaderboardInfo* info = board ? &*board : nullptr;
    const std::string title = info ? info->title : (category.empty() ? std::string("Leaderboard") : category);
    root->addSubview(texto({60 * k, 10 * k, bounds.size.width - 120 * k, 30 * k}, title, 20 * k, true, Color::white(),
                           TextAlignment::Center));

    // A card with the player's best score on this board and the latest ones below it.
    const Rect card{24 * k, 50 * k, bounds.size.width - 48 * k, bounds.size.height - 64 * k};
    auto panel = std::make_shared<View>(card);
    panel->setBackgroundColor(Color::rgb(42, 66, 112));
    root->addSubview(panel);
    const Color soft = Color::rgb(190, 210, 240);
    const float inner = card.size.width - 32 * k;

    std::vector<LeaderboardScore> scores;
    for (const LeaderboardScore& s : LeaderboardService::shared().reportedScores())
        if (s.category == category) scores.push_back(s);
    float y = 12 * k;
    if (scores.empty()) {
        panel->addSubview(texto({16 * k, y, inner, 24 * k}, "No scores yet", 15 * k, false, soft));
    } else {
        const bool lower = info == nullptr || info->lowerIsBetter;
        const auto best = std::min_element(scores.begin(), scores.end(), [lower](const auto& a, const auto& b) {
            return lower ? a.value < b.value : a.value > b.value;
        });
        panel->addSubview(texto({16 * k, y, inner / 2, 24 * k}, "Your best", 15 * k, true, Color::white()));
        panel->addSubview(texto({16 * k + inner / 2, y, inner / 2, 24 * k}, formatLeaderboardScore(info, best->value),
                                15 * k, true, Color::white(), TextAlignment::Right));
        y += 34 * k;
        panel->addSubview(texto({16 * k, y, inner, 20 * k}, "Latest", 12 * k, true, soft));
        y += 22 * k;
        for (auto it = scores.rbegin(); it != scores.rend() && y + 20 * k <= card.size.height - 8 * k; ++it) {
            panel->addSubview(texto({16 * k, y, inner, 20 * k}, formatLeaderboardScore(info, it->value), 13 * k, false,
                                    soft, TextAlignment::Right));
            y += 20 * k;
        }
    }

    auto button = std::make_shared<Button>(Rect(bounds.size.width - 84 * k, 10 * k, 74 * k, 30 * k));
    button->setTitle("Done");
    if (Label* t = button->titleLabel()) t->setFont("DejaVuSans-Bold", 15 * k);
    button->setBackgroundColor(Color::rgb(70, 110, 180));
    button->addAction(ControlEvent::TouchUpInside, [this](Control&) { done(); });
    doneButton_ = button.get();
    root->addSubview(button);
    setView(root);
}

void LeaderboardScreen::done() {
    if (leaderboardDelegate) leaderboardDelegate->leaderboardScreenDidFinish(*this);
}

}  // namespace platform
