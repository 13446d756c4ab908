// One player of the two-window multiplayer test: the game (the real application delegate) in a
// window of its own on the test's X display, with its own profile, talking to the test's
// vantoro-cloud, driven by the test through JSON lines on standard input, one answer a line on
// standard output. Everything a player does reaches the window as desktop events pushed to it
// (mouse buttons, keys, focus), so it goes through the window host's own handling. The game runs
// on a manual clock (started at the real time: the cloud checks signing times against its own)
// that moves only while the test says "run".
//
//   two_windows_player --profile DIR --cloud URL --group G --shots DIR --title T [--social-opener SCRIPT]
//
// --group is the player's login group (0: the guest at once; 2: the social service's sign-in).
// Commands ({"cmd": ...}):
//   run {seconds, paced}            the game runs that much virtual time (answers are let in);
//                                   paced: no faster than real time
//   describe                        what the window shows (see describe())
//   click {outlet | label | image | row + part}
//                                   a left click where that view lies (a label: whatever lies
//                                   under its middle, such as the button it names; an image:
//                                   the button showing it)
//   mouse {down: bool}              the left button pressed or released in the screen's middle
//   key {name: "escape" | "ctrl+v"} Esc, or V with Ctrl held (the desktop's paste), pressed and
//                                   released
//   type {text}                     the text typed on the keyboard (the desktop's text input)
//   front                           the window is raised and given the focus, as a player's
//                                   click on it does
//   focus {lost: bool}              the window loses or gains the desktop's focus (pushed as
//                                   the desktop's events, nothing else changes)
//   shot {name}                     the window's picture as <shots>/<name>.png
//   quit
// Answers: {"ok": true, ...} or {"ok": false, "why": ...}. The process ends with _Exit after
// quit: the window's GL driver is left to the process's end (see the window tests).
#include <SDL2/SDL.h>
#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>

#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MultiplayerInitialCell.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/screens/ChooseLoginTypeViewController.h"
#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "commands/command_start.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_state.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/device/device_profile.h"
#include "platform/device/launch_options.h"
#include "platform/device/settings.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/host/application.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "progression/Records.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/wait_until.h"
#include "support/window_mouse.h"

namespace {

using platform::Json;

constexpr double kStep = 0.1;  // virtual seconds a turn of the window host moves the clock
// Each frame goes to the X server as a whole picture: a few a second show the play, and the
// pictures the test keeps are drawn when it asks.
constexpr double kFramesPerSecond = 4;

// The class name of a dynamic type.
std::string classOf(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type.name();
    std::free(name);
    return text;
}

class Player {
public:
    Player(std::string shots, double start) : shots_(std::move(shots)), clock_(start), loop_(clock_) {}

    bool open(const std::string& title) {
        platform::Clock::setShared(&clock_);
        platform::RunLoop::setMain(&loop_);
        loop_.adoptCurrentThread();
        host_ = platform::WindowHost::open(title, platform::screenMetricsFor(platform::DeviceProfile::current()));
        if (!host_) return false;
        host_->setFramesPerSecond(kFramesPerSecond);
        for (int i = 0; i < 5; ++i) host_->pumpOnce();
        return true;
    }

    // Launches the game; multiplayer is open to this player, who logs in by `group`.
    bool launch(int group) {
        AppDelegate& delegate = AppDelegate::shared();
        if (!host_->launch(delegate)) return false;
        // 20 steps a second (a tick every third of the display's) are plenty for a race; the
        // game's link ticks with the window's frames.
        GameViewController::frequenciaDaTela = 3 * kFramesPerSecond;
        delegate.controladorJogo->setAnimationFrameInterval(3);
        run(0.5);
        RemoteConfig::sharedInstance().multiplayerEnabled = true;
        RemoteConfig::sharedInstance().multiplayerEnabledForNewUsers = true;
        ZoraduvAROverEvedeza& ab = ZoraduvAROverEvedeza::sharedABTestManager();
        ab.setNewUserOfApp(true);
        ab.processGroupForTest("kABTEST_unlockMultiplayer", 1000, true, Json{{"1", 100}});
        ab.processGroupForTest(ChooseLoginTypeViewController::kTesteDeLogin, 1000, true,
                               Json{{std::to_string(group), 100}});
        if (delegate.controladorMainMenu) delegate.controladorMainMenu->configureMultiplayerViews();
        run(0.5);
        return MultiplayerUtils::isMultiplayerModeAvailable();
    }

    // One command; its answer.
    Json command(const Json& request) {
        const std::string cmd = request.value("cmd", "");
        if (cmd == "run") {
            run(request.value("seconds", 0.0), request.value("paced", false));
            return {{"ok", true}};
        }
        if (cmd == "describe") return describe();
        if (cmd == "click") return click(request);
        if (cmd == "mouse") {
            mouse(request.value("down", false) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, window().bounds().center());
            return {{"ok", true}};
        }
        if (cmd == "key") {
            const std::string name = request.value("name", "");
            if (name != "escape" && name != "ctrl+v") return fail("unknown key");
            for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                SDL_Event e{};
                e.type = type;
                e.key.windowID = host_->windowId();
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = name == "escape" ? SDLK_ESCAPE : SDLK_v;
                e.key.keysym.mod = name == "escape" ? KMOD_NONE : KMOD_LCTRL;
                SDL_PushEvent(&e);
            }
            run(0.5);
            return {{"ok", true}};
        }
        if (cmd == "type") {
            takeFocus();
            // The desktop hands typed text over in pieces of at most 31 bytes.
            const std::string text = request.value("text", "");
            for (size_t at = 0; at < text.size(); at += 31) {
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                e.text.windowID = host_->windowId();
                text.copy(e.text.text, 31, at);
                SDL_PushEvent(&e);
            }
            run(0.2);
            return {{"ok", true}};
        }
        if (cmd == "front") {
            takeFocus();
            return {{"ok", true}};
        }
        if (cmd == "focus") {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.windowID = host_->windowId();
            e.window.event = request.value("lost", false) ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
            SDL_PushEvent(&e);
            run(0.2);
            return {{"ok", true}};
        }
        if (cmd == "shot") {
            const auto file = std::filesystem::path(shots_) / (request.value("name", "shot") + ".png");
            if (!platform::savePng(host_->snapshot(), file)) return fail("cannot save " + file.string());
            return {{"ok", true}, {"file", file.string()}};
        }
        return fail("unknown command " + cmd);
    }

private:
    static Json fail(const std::string& why) { return {{"ok", false}, {"why", why}}; }
    static MultiplayerFlowManager& flow() { return MultiplayerFlowManager::sharedFlowManager(); }
    platform::Window& window() { return host_->window(); }

    // The game runs `seconds` of virtual time, a turn of the window host at a time; the short
    // real pause of each turn lets the answers of the cloud in. `paced`: no faster than real time
    // (waiting for what other processes do in their own time, such as a push), the desktop's
    // events handled as they come meanwhile (another window asks for this one's clipboard).
    void run(double seconds, bool paced = false) {
        const auto start = std::chrono::steady_clock::now();
        for (double done = 0; done < seconds - 1e-9; done += kStep) {
            host_->pumpOnce(0);
            loop_.advance(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const auto due = start + std::chrono::duration<double>(done + kStep);
            while (paced && std::chrono::steady_clock::now() < due)
                host_->pumpOnce(std::min(0.02, std::chrono::duration<double>(due - std::chrono::steady_clock::now()).count()));
        }
        host_->pumpOnce(0);
    }

    // A player clicks into a window that has the desktop's focus (the window before it loses
    // it, and its game resigns): the window is raised and given the focus first, as a window
    // manager does on a click.
    void takeFocus() {
        SDL_Window* shown = SDL_GetWindowFromID(host_->windowId());
        if (!shown) return;
        host_->pumpOnce(0);  // what the desktop said meanwhile (another window may have the focus)
        const auto focused = [&] {
            return (SDL_GetWindowFlags(shown) & SDL_WINDOW_INPUT_FOCUS) != 0 &&
                   host_->application().state() == platform::ApplicationState::Active;
        };
        if (focused()) return;
        SDL_RaiseWindow(shown);
        SDL_SetWindowInputFocus(shown);
        // The X server and the desktop's events are real: the wall clock bounds the wait.
        testsupport::waitUntil([&] {
            host_->pumpOnce(0.01);
            return focused();
        });
        run(0.2);
    }
    void mouse(Uint32 type, platform::Point at) {
        if (type == SDL_MOUSEBUTTONDOWN) takeFocus();
        testsupport::pushLeftButton(*host_, type, at);
        host_->pumpOnce(0);
    }

    // The first visible view for which `wanted` holds, the topmost layer (screen, alert) first.
    template <class Wanted>
    static platform::View* firstVisible(platform::View* view, const Wanted& wanted) {
        if (!view || !view->isVisibleInTree()) return nullptr;
        if (wanted(*view)) return view;
        for (const auto& sub : view->subviews())
            if (platform::View* found = firstVisible(sub.get(), wanted)) return found;
        return nullptr;
    }
    template <class Wanted>
    platform::View* firstVisible(const Wanted& wanted) {
        const std::vector<platform::View*> layers = window().layers();
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            if (platform::View* found = firstVisible(*it, wanted)) return found;
        return nullptr;
    }
    MultiplayerInitialCell* row(int index) {
        const auto& home = flow().rootController;
        if (!home || !home->gameTable) return nullptr;
        home->gameTable->layoutIfNeeded();  // a list just reloaded has its rows again, as the next frame shows them
        return dynamic_cast<MultiplayerInitialCell*>(home->gameTable->cellForRow({0, index}));
    }

    // Where the view `request` names lies, when it is visible, nothing covers it and no screen is
    // sliding; else why not.
    std::string find(const Json& request, platform::Point& at) {
        // A click while a screen slides in or out is dropped, as the phone drops a touch then.
        if (window().isInTransition()) return "a screen is sliding in or out";
        platform::View* view = nullptr;
        bool anythingUnder = false;  // a label names the button under it
        if (request.contains("outlet")) {
            view = window().findView(request.value("outlet", ""));
        } else if (request.contains("label")) {
            const std::string text = request.value("label", "");
            view = firstVisible([&](platform::View& v) {
                auto* label = dynamic_cast<platform::Label*>(&v);
                return label && label->text() == text;
            });
            anythingUnder = true;
        } else if (request.contains("image")) {
            const std::string image = request.value("image", "");
            view = firstVisible([&](platform::View& v) {
                auto* button = dynamic_cast<platform::Button*>(&v);
                return button && button->backgroundImage(platform::ControlState::Normal) == image;
            });
        } else if (request.contains("row")) {
            MultiplayerInitialCell* cell = row(request.value("row", 0));
            if (cell && request.value("part", "") == "btnplay") view = cell->outlets().btnplay;
        }
        if (!view || !view->isVisibleInTree()) return "nothing visible to click: " + request.dump();
        at = view->convertToWindow(view->bounds().center());
        platform::View* hit = window().hitTest(at);
        if (!hit || (!anythingUnder && !hit->isDescendantOf(view))) return "something covers " + request.dump();
        return "";
    }

    Json click(const Json& request) {
        // The window comes to the front first; what its game does on becoming active (a
        // synchronisation with the cloud, which lays the rows out again) is over before the view
        // is looked for. The game's time runs at real time's pace meanwhile.
        takeFocus();
        testsupport::advanceUntil([] { return !GameLevelManager::sharedGameLevelManager().isSyncing(); },
                                  [this](double seconds) { run(seconds); }, kStep);
        platform::Point at;
        std::string why;
        // A view that is about to show (a row laid out again, a screen sliding in) gets a few
        // seconds to be there.
        for (int tries = 0; tries < 50; ++tries, run(kStep)) {
            why = find(request, at);
            if (why.empty()) break;
        }
        if (!why.empty()) return fail(why);
        mouse(SDL_MOUSEBUTTONDOWN, at);
        run(0.1);
        mouse(SDL_MOUSEBUTTONUP, at);
        run(0.5);
        return {{"ok", true}};
    }

    static void labelsOf(platform::View* view, Json& labels, Json& fields) {
        if (!view || !view->isVisibleInTree()) return;
        if (auto* label = dynamic_cast<platform::Label*>(view); label && !label->text().empty()) labels.push_back(label->text());
        if (auto* field = dynamic_cast<platform::TextField*>(view)) fields.push_back(field->text());
        for (const auto& sub : view->subviews()) labelsOf(sub.get(), labels, fields);
    }

    // What the window shows: the screen in front (its class), the alert on top, the visible
    // labels and text fields' texts, the rows of the multiplayer home screen, and the race.
    Json describe() {
        Json d{{"ok", true}};
        platform::ViewController* top = window().topViewController();
        if (top && flow().navigationController && top == flow().navigationController.get() && flow().frontScreen())
            top = flow().frontScreen();
        d["screen"] = top ? classOf(typeid(*top)) : "";
        platform::Alert* alert = window().topAlert();
        d["alert"] = alert ? alert->title() : "";
        Json labels = Json::array(), fields = Json::array();
        for (platform::View* layer : window().layers()) labelsOf(layer, labels, fields);
        d["labels"] = labels;
        d["fields"] = fields;
        GameLevelManager& games = GameLevelManager::sharedGameLevelManager();
        const auto me = games.currentUser();
        d["user"] = me ? Json{{"id", me->getUserId()}, {"name", me->getName()}} : Json(nullptr);
        d["inMultiplayer"] = flow().isInMultiplayerMode;
        d["active"] = host_->application().state() == platform::ApplicationState::Active;
        d["syncing"] = games.isSyncing();
        Json rows = Json::array();
        const auto& home = flow().rootController;
        const int count = home && home->gameTable ? home->gameTable->numberOfRows(0) : 0;
        for (int i = 0; i < count; ++i) {
            MultiplayerInitialCell* cell = row(i);
            if (!cell) continue;
            const auto& o = cell->outlets();
            const auto text = [](platform::Label* l) { return l && l->isVisibleInTree() ? l->text() : std::string(); };
            rows.push_back({{"name", text(o.lblFriendName)},
                            {"counts", text(o.lblWins) + " " + text(o.lblLost) + " " + text(o.lblTies)},
                            {"status", text(o.lblGameStatusFirstLine) + " " + text(o.lblGameStatusSecondLine)},
                            {"button", o.btnplay && o.btnplay->isVisibleInTree() ? o.btnplay->currentImage() : std::string()}});
        }
        d["rows"] = rows;
        d["loggedAs"] = home && home->lblLoggedAs ? home->lblLoggedAs->text() : "";
        const GameCoreState& core = gameCore();
        const GameViewController* game = AppDelegate::shared().controladorJogo;
        d["race"] = {{"multiplayer", core.isMultiplayer},
                     {"ghost", core.temFantasma},
                     {"watching", core.isWatching},
                     {"paused", core.gameState == kGameStatePausado},
                     {"state", core.gameState},
                     // The course framed by the opening move: a touch from then on starts the
                     // penguin at once (before it, the race clock runs while the camera moves).
                     {"framed", core.initialZoomWasSet},
                     {"world", core.mundoAtual},
                     {"level", core.faseAtual},
                     {"over", game && static_cast<bool>(game->fimDaFaseMultiplayerViewVisible)}};
        // The multiplayer result as it is drawn: its texts (title, the line under it, the times
        // and the scores, mine then the other's) and which trophy shows.
        Json result = Json::object();
        for (const char* outlet : {"multiplayerClearedText", "multiplayerClearedDetail", "meuTempo", "tempoAdversario",
                                   "lblMyWinCount", "lblOtherWinCount"}) {
            auto* label = dynamic_cast<platform::Label*>(window().findView(outlet));
            result[outlet] = label && label->isVisibleInTree() ? label->text() : std::string();
        }
        for (const char* outlet : {"myTrofeu", "otherTrofeu"}) {
            platform::View* trophy = window().findView(outlet);
            result[outlet] = trophy != nullptr && trophy->isVisibleInTree();
        }
        d["result"] = result;
        return d;
    }

    std::string shots_;
    platform::ManualClock clock_;
    platform::RunLoop loop_;
    std::unique_ptr<platform::WindowHost> host_;
};

void answer(const Json& line) {
    std::fputs((line.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> flags;
    for (int i = 1; i + 1 < argc; i += 2) flags[argv[i]] = argv[i + 1];
    for (const char* needed : {"--profile", "--cloud", "--group", "--shots", "--title"})
        if (!flags.count(needed)) {
            std::fprintf(stderr, "two_windows_player: %s is missing\n", needed);
            return 2;
        }
    platform::LaunchOptions options;
    options.dataDir = flags["--profile"];
    options.device = "phone";
    if (const std::string error = platform::applyLaunchOptions(options); !error.empty()) {
        std::fprintf(stderr, "two_windows_player: %s\n", error.c_str());
        return 2;
    }
    // The profile is this game's, as a window takes it: `vantoro open` on it hands its link here.
    CommandStart start(options);
    if (auto status = start.window(std::string(platform::kBringToFrontRequest))) return 3;

    const std::string cloud = flags["--cloud"];
    platform::Settings& settings = platform::Settings::shared();
    for (const char* key : {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint", "fileServerURL",
                            "adServiceURL", "pushRelayURL"})
        settings.setString(key, cloud);
    settings.setString("shortLinkServiceURL", cloud + "/");
    settings.setString("socialGraphURL", cloud + "/graph");
    settings.setString("socialDialogURL", cloud + "/dialog");
    settings.setString("socialOpener", flags.count("--social-opener") ? flags["--social-opener"] : "/bin/true");
    settings.setString("urlOpener", "/bin/true");  // no browser opens from a test
    settings.setString("analyticsServerDomain", "");  // the analytics stay in the profile
    settings.setString("analyticsServiceURL", "");

    auto* player = new Player(flags["--shots"], platform::SystemClock().now());  // left to the process's end
    if (!player->open(flags["--title"])) {
        answer({{"ok", false}, {"why", "no window"}});
        std::_Exit(4);
    }
    if (!player->launch(std::stoi(flags["--group"]))) {
        answer({{"ok", false}, {"why", "multiplayer is not available"}});
        std::_Exit(5);
    }
    answer({{"ok", true}, {"ready", true}});
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto request = platform::parseJson(line, "two windows command");
        if (!request || !request->is_object()) {
            answer({{"ok", false}, {"why", "not a command"}});
            continue;
        }
        if (request->value("cmd", "") == "quit") break;
        answer(player->command(*request));
    }
    answer({{"ok", true}, {"bye", true}});
    std::_Exit(0);
}
