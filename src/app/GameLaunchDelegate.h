// GameLaunchDelegate: the application's launch in its least form, until the shell and its
// menus land. Launching loads the progress, shows the game screen as the window's root and
// starts the level chosen on the command line, the way the world screen would:
//
//   vantoro                                            world 1, level 1
//   vantoro play [--world W] [--level L] [--penguin N]
//
// Resigning stops the game screen's display link and pauses a running level (the pause screen
// comes up) and saves the progress; termination does the same. Main thread only.
// Depends on: the game core (GameViewController, GameLogic), app (AppDelegate), platform host.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/application.h"

class GameViewController;

struct PlayChoice {
    int world = 1;
    int level = 1;
    std::optional<int> penguin;  // PenguinType; the player's own choice when absent
};

// Parses the play command's words. Fails with a message.
std::optional<PlayChoice> parsePlayArguments(const std::vector<std::string>& arguments, std::string* error);

class GameLaunchDelegate : public platform::ApplicationDelegate {
public:
    explicit GameLaunchDelegate(PlayChoice choice = {});
    ~GameLaunchDelegate() override;

    bool didFinishLaunching(platform::Application& app, const platform::ApplicationLaunchOptions& options) override;
    // Each activation fetches the remote configuration and the A/B groups.
    void didBecomeActive(platform::Application& app) override;
    void willResignActive(platform::Application& app) override;
    void willTerminate(platform::Application& app) override;

    GameViewController* controladorJogo() const { return screen_.get(); }

private:
    PlayChoice choice_;
    std::shared_ptr<GameViewController> screen_;
};
