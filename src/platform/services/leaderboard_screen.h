// The leaderboard screen stand-in: shows one leaderboard (its title, then on a rounded card the
// player's best score and the scores kept for it, newest first, each beside its name) with a
// Done button. It does not close itself: Done tells its delegate, whose business it
// is to dismiss it, as the phone's leaderboard screen does.
// Depends on: platform ui (screens, views), services (the leaderboard service).
#pragma once
#include <string>

#include "platform/ui/view_controller.h"

namespace platform {

class Button;
class LeaderboardScreen;

class LeaderboardScreenDelegate {
public:
    virtual ~LeaderboardScreenDelegate() = default;
    // The player pressed Done.
    virtual void leaderboardScreenDidFinish(LeaderboardScreen& screen) {}
};

class LeaderboardScreen : public ViewController {
public:
    LeaderboardScreen();

    LeaderboardScreenDelegate* leaderboardDelegate = nullptr;  // not owned
    std::string category;

    void loadView() override;
    // The Done button's action; the back button (Esc) does the same.
    void done();
    bool handleBackAction() override {
        done();
        return true;
    }
};

}  // namespace platform
