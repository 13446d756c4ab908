// The game in its own window on the test's X display, racing one level with a touch script, as
// the window races test (window_races_test.cpp) compares it with `vantoro race`: the game (the
// real application delegate) opens the level over the menus on a profile of its own, and races
// it on the game screen's timeline; every finger reaches the window as the desktop's mouse
// button, pushed to it, so it goes through the window host's handling. The game runs on a
// manual clock, started at the real time (far from zero, as a player's clock is), moved a step
// of the timeline at a time, so that each finger comes between the very two steps of the race
// between which `vantoro race` puts it.
//
//   window_race_player --profile DIR --device D --world W --level L --touches FILE
//                      --ghost RUN --ghost-time T
//
// It races, in one run of the game, and prints one JSON line a race ({"race", "result", "time",
// "steps"}, the time as the frame step counted it):
//   first       the level as the run's first race, over the menus; the first finger comes as
//               soon as the game screen has come in with it
//   ghost       the level again as a multiplayer race against the run in RUN (finished in T
//               seconds), as the multiplayer flow starts one; the first finger once the
//               camera's opening move has framed the course
//   replay      the replay of the turn of RUN against itself, touched to watch and skipped a
//               few seconds in, then the level against the run again, the first finger before
//               its first step, while the opening move has yet to frame the course
// Then {"done": true}. A failure is a line {"error": ...} and status 1.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "commands/command_start.h"
#include "commands/race_runner.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/race_frame.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "platform/core/clock.h"
#include "platform/core/frame_timeline.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/device/device_profile.h"
#include "platform/device/launch_options.h"
#include "platform/device/settings.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/services/link_socket.h"
#include "platform/storage/atomic_file.h"
#include "platform/ui/alert.h"
#include "platform/ui/window.h"
#include "support/window_mouse.h"

namespace {

using platform::Json;

constexpr double kStep = 1.0 / platform::FrameTimeline::kPhoneStepsPerSecond;
// The game screen's link: five steps a tick, within the timeline's bound for a late tick.
constexpr double kLinkTicksPerSecond = 12;
// How near in race time a finger is due when the player has the screen take each step as it
// falls due (a tick lags at most five steps behind the clock).
constexpr double kNearAFinger = 0.25;
// The window's own pictures: a few a second show the play (each goes to the X server whole).
constexpr double kWindowFramesPerSecond = 4;

[[noreturn]] void fail(const std::string& why) {
    std::printf("%s\n", Json{{"error", why}}.dump().c_str());
    std::fflush(stdout);
    std::_Exit(1);
}

class Player {
public:
    explicit Player(double start) : clock_(start), loop_(clock_) {}

    void open(const std::string& title) {
        platform::Clock::setShared(&clock_);
        platform::RunLoop::setMain(&loop_);
        loop_.adoptCurrentThread();
        host_ = platform::WindowHost::open(title, platform::screenMetricsFor(platform::DeviceProfile::current()));
        if (!host_) fail("no window");
        host_->setFramesPerSecond(kWindowFramesPerSecond);
    }

    // Launches the game on `level` of `world`, opened over the menus, and waits until the game
    // screen shows it (still waiting for its first finger).
    void launch(int world, int level) {
        AppDelegate& delegate = AppDelegate::shared();
        delegate.setLaunchChoice(PlayChoice{world, level, {}});
        if (!host_->launch(delegate)) fail("the launch failed");
        // Fewer pictures than steps: each tick of the game screen's link takes the steps due
        // since the last and draws the last of them.
        GameViewController::frequenciaDaTela = kLinkTicksPerSecond;
        runUntil("the level on the game screen", [&] {
            GameViewController* tela = delegate.controladorJogo;
            return tela && tela->isAppearing && !host_->window().isInTransition() && gameCore().mundoAtual == world &&
                   gameCore().faseAtual == level && gameCore().gameState == kGameStateEsperando;
        });
    }

    // Races the level the game screen shows with `touches` (race-clock times, the first one at
    // 0): each finger comes before the first step whose race time reaches its time, as the race
    // runner gives it. The first comes at once, or once the opening move has framed the course.
    Json race(const std::string& name, const std::vector<ScheduledTouch>& touches, bool framedFirst) {
        const GameCoreState& s = gameCore();
        if (framedFirst) runUntil("the course framed", [&] { return s.initialZoomWasSet; });
        const long long before = screen().linhaDoTempo().stepsTaken();
        size_t next = 0;
        bool down = false;
        const auto over = [&] { return s.chegouNoFimDaFase || s.gameState == kGameStateTerminado; };
        runUntil("the end of the race", [&] {
            if (over()) return true;
            if (next >= touches.size() || !nearAFinger(touches[next].time)) return false;
            // A finger is near: the steps due so far are taken now, as a link ticking at the step
            // rate takes them, so the race time of the next step is known.
            screen().drawFrame();
            if (over()) return true;
            const double t = raceTimeAtTheNextStep();
            for (; next < touches.size() && touches[next].time <= t; ++next) {
                if (touches[next].down == down) continue;
                down = touches[next].down;
                mouse(down);
            }
            return false;
        }, 3100);
        if (down) mouse(false);
        // Read as the race runner reads it, at the step that ended the race (a multiplayer race
        // run out of time is ended as well as over).
        const bool finished = s.gameState != kGameStateTerminado;
        return {{"race", name},
                {"result", finished ? "finished" : "game over"},
                {"time", finished ? s.tempoPassado : s.tempoSoFar},
                {"steps", screen().linhaDoTempo().stepsTaken() - before}};
    }

    // The level again, as a multiplayer race against `run` finished in `time` seconds, as the
    // multiplayer flow starts one over the game screen.
    void startGhostRace(int world, int level, const std::vector<RaceFrame>& corrida, float time) {
        settle();
        if (!GameLogic::carregaMultiplayerFase(level, world, true, corrida.data(), time, "Player", "Ghost", kPenguinClassic,
                                               nullptr, nullptr, 0, 0, {}, {}))
            fail("the ghost race did not start");
    }

    // The replay of `run` against itself, as the flow shows a finished turn: touched to watch,
    // watched for a few seconds and skipped.
    void watchReplay(int world, int level, const std::vector<RaceFrame>& corrida, float time) {
        settle();
        if (!GameLogic::carregaWatchMultiplayerFase(level, world, corrida.data(), corrida.data(), time, time, "Player", "Ghost",
                                                    kPenguinClassic, kPenguinClassic, nullptr, nullptr, 0, 0, {}, {}))
            fail("the replay did not start");
        run(0.5);
        mouse(true);
        run(0.1);
        mouse(false);
        run(3);
        if (!gameCore().isWatching || gameCore().gameState != kGameStateRodando) fail("the replay did not run");
        GameLogic::skipWatch();
        run(1);
        if (!gameCore().jaTerminou) fail("the replay did not end");
    }

private:
    GameViewController& screen() {
        GameViewController* tela = AppDelegate::shared().controladorJogo;
        if (!tela) fail("no game screen");
        return *tela;
    }

    // Whether a finger due at race time `time` may come within the steps the link has not taken
    // yet: before the race clock runs (the course not framed yet), or near its time.
    static bool nearAFinger(double time) {
        const GameCoreState& s = gameCore();
        const bool clockRuns = s.gameState == kGameStateRodando && !s.jaTerminou && s.initialZoomWasSet;
        return !clockRuns || s.tempoSoFar + kNearAFinger >= time;
    }

    // The race time the frame step will count at the next step of the timeline, as the race
    // runner works it out before each frame.
    double raceTimeAtTheNextStep() {
        const GameCoreState& s = gameCore();
        double t = s.tempoPassado;
        if (s.gameState == kGameStateRodando && !s.jaTerminou && s.initialZoomWasSet)
            t += std::max(0.0, GameLogic::tempoEntre(s.ultimoPlay, screen().linhaDoTempo().now() + kStep));
        return t;
    }

    // The mouse button in the middle of the game screen, pushed to the window and handled.
    void mouse(bool down) {
        testsupport::pushLeftButton(*host_, down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP,
                                    host_->window().bounds().center());
        host_->pumpOnce(0);
    }

    // One step of the timeline on the clock: the link takes it, the window handles what came.
    void step() {
        loop_.advance(kStep);
        host_->pumpOnce(0);
    }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kStep) step();
    }
    // Steps until `done` holds, at most `seconds` of the game's time.
    void runUntil(const std::string& what, const std::function<bool()>& done, double seconds = 60) {
        for (double t = 0; !done(); t += kStep) {
            if (t > seconds) fail("never came: " + what);
            step();
        }
    }
    // What a finished race brought up is let go (alerts declined, the game-over card's retry
    // pressed), so the next start finds the game screen in front.
    void settle() {
        run(2);
        if (host_->window().topViewController() == screen().controladorPause.get()) {
            screen().controladorPause->restart();
            run(1);
        }
        while (platform::Alert* alert = host_->window().topAlert()) {
            if (!alert->clickButton(alert->backButtonIndex())) alert->dismiss(alert->backButtonIndex());
            run(0.5);
        }
        if (host_->window().topViewController() != &screen()) fail("the game screen is not in front");
    }

    platform::ManualClock clock_;
    platform::RunLoop loop_;
    std::unique_ptr<platform::WindowHost> host_;
};

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> flags;
    for (int i = 1; i + 1 < argc; i += 2) flags[argv[i]] = argv[i + 1];
    for (const char* needed : {"--profile", "--device", "--world", "--level", "--touches", "--ghost", "--ghost-time"})
        if (!flags.count(needed)) fail(std::string(needed) + " is missing");
    const int world = std::stoi(flags["--world"]), level = std::stoi(flags["--level"]);
    const float ghostTime = static_cast<float>(std::stod(flags["--ghost-time"]));  // as `vantoro race` reads it
    std::string error;
    const auto text = platform::readWholeFile(flags["--touches"]);
    const auto touches = text ? parseTouchScript(*text, &error) : std::nullopt;
    if (!touches || touches->empty() || !touches->front().down || touches->front().time != 0.0)
        fail("a touch script that begins with \"0 down\" is needed: " + error);
    const auto ghost = leArquivoDeCorrida(flags["--ghost"], &error);
    if (!ghost) fail(error);
    std::vector<RaceFrame> run(kTamanhoDaCorrida);
    std::copy(ghost->begin(), ghost->end(), run.begin());

    platform::LaunchOptions options;
    options.dataDir = flags["--profile"];
    options.device = flags["--device"];
    if (const std::string problem = platform::applyLaunchOptions(options); !problem.empty()) fail(problem);
    CommandStart start(options);
    if (start.window(std::string(platform::kBringToFrontRequest))) fail("the profile is in use");
    // Offline, and nothing opened outside: what the launch would fetch goes nowhere.
    platform::Reachability::shared().setReachable(false);
    platform::Settings::shared().setString("urlOpener", "/bin/true");
    platform::Settings::shared().setString("analyticsServerDomain", "");
    platform::Settings::shared().setString("analyticsServiceURL", "");

    auto* player = new Player(platform::SystemClock().now());  // left to the process's end
    player->open("Vantoro window race");
    player->launch(world, level);
    const auto say = [](const Json& line) {
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
    };
    say(player->race("first", *touches, false));
    player->startGhostRace(world, level, run, ghostTime);
    say(player->race("ghost", *touches, true));
    player->watchReplay(world, level, run, ghostTime);
    player->startGhostRace(world, level, run, ghostTime);
    say(player->race("replay", *touches, false));
    say({{"done", true}});
    // The window's GL driver is left to the process's end (see the window tests).
    std::_Exit(0);
}
