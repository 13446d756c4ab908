#include "platform/services/leaderboard_screen.h"

#include <cstdio>

#include "platform/services/leaderboard_service.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

LeaderboardScreen::LeaderboardScreen() : ViewController() {}

void LeaderboardScreen::loadView() {
    const Rect bounds = ScreenMetrics::current().bounds();
    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::rgb(24, 40, 72));

    auto title = std::make_shared<Label>(Rect(20, 10, bounds.size.width - 120, 30));
    title->setText(category.empty() ? std::string("Leaderboard") : category);
    title->setTextColor(Color::white());
    root->addSubview(title);

    // The scores kept for this board, newest first, as many as fit.
    float y = 50;
    auto scores = LeaderboardService::shared().reportedScores();
    for (auto it = scores.rbegin(); it != scores.rend() && y + 24 <= bounds.size.height; ++it) {
        if (it->category != category) continue;
        char line[64];
        std::snprintf(line, sizeof line, "%lld", static_cast<long long>(it->value));
        auto row = std::make_shared<Label>(Rect(20, y, bounds.size.width - 40, 22));
        row->setText(line);
        row->setTextColor(Color::white());
        root->addSubview(row);
        y += 24;
    }

    auto button = std::make_shared<Button>(Rect(bounds.size.width - 90, 10, 80, 30));
    button->setTitle("Done");
    button->addAction(ControlEvent::TouchUpInside, [this](Control&) { done(); });
    doneButton_ = button.get();
    root->addSubview(button);
    setView(root);
}

void LeaderboardScreen::done() {
    if (leaderboardDelegate) leaderboardDelegate->leaderboardScreenDidFinish(*this);
}

}  // namespace platform
