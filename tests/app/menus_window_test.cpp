// The single-player road through the menus in a real window under an X display (a private Xvfb
// when none is set), driven only by desktop events made by hand: mouse clicks on the buttons
// where the window shows them, the mouse held down for the race, Esc as the back button and F11
// for full screen; a resized window keeps the picture's shape, letterboxed, and clicks are read
// through the same fit. And purchases there: kids mode bought on the mode selection by clicking
// Buy in the store's confirmation dialog, and the Super Dozivuz in the shop opened from the main
// menu, its picture checked by the window's pixels, its strip scrolled by the mouse wheel. Quick clicks
// while a screen slides in are dropped. A damaged picture of the game's art is told once. Each
// screen is kept in <build>/screenshots/menus_window_*.png.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "app/ModeSelectionViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/bundle.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/gfx/art.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/host/device_screen.h"
#include "platform/host/headless_host.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "platform/services/store.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/switch_control.h"
#include "progression/ProgressFile.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/damaged_art.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/window_mouse.h"
#include "support/xvfb.h"

namespace {

// The game launched in a window of its own, on virtual time, in a given profile folder. Each
// play answers 0, or the number of the step that went wrong (told on stderr).
class WindowPlay {
public:
    WindowPlay(std::filesystem::path folder, std::filesystem::path profile)
        : folder_(std::move(folder)), profile_(std::move(profile)) {}

    // The single-player road of level 1 and back out.
    int road() {
        if (const int failed = launch()) return failed;
        AppDelegate& delegate = AppDelegate::shared();
        GameViewController& game = *delegate.controladorJogo;
        MainMenuViewController& mainMenu = *delegate.controladorMainMenu;
        shot("main_menu");
        if (!click("playButton") || top() != mainMenu.controladorPlayMenu.get()) return fail(4, "play");
        PlayMenuViewController& playMenu = *mainMenu.controladorPlayMenu;
        shot("play_menu");
        if (!click("world1Button") || top() != playMenu.controladorMundo.get()) return fail(5, "world 1");
        WorldViewController& world = *playMenu.controladorMundo;
        shot("world_screen");
        if (!click("fase1Button") || !world.isShowingHelp()) return fail(6, "level 1 shows no help first");
        shot("help_view");
        if (!click("helpPlayButton") || top() != &game) return fail(7, "the help's play");
        if (GameLogic::getLevel() != 1 || gameCore().gameState != kGameStateEsperando) return fail(8, "level 1 waits");

        // The mouse held down on the surface for the whole race.
        const platform::Point middle = host_->window().bounds().center();
        mouse(SDL_MOUSEBUTTONDOWN, middle);
        for (int i = 0; i < 1200 && !game.fimDaFaseViewVisible; ++i) step(0.1);
        mouse(SDL_MOUSEBUTTONUP, middle);
        if (!game.fimDaFaseViewVisible) return fail(9, "the level was not cleared");
        for (int i = 0; i < 15; ++i) step(0.1);
        shot("level_cleared");
        const int stars = delegate.recordsJogo->nEstrelasFase(1, 1);
        if (stars < 1) return fail(10, "no stars for the cleared level");

        if (!click("botaoNext") || GameLogic::getLevel() != 2) return fail(11, "next");
        key(SDLK_ESCAPE);  // a race: Esc pauses
        if (top() != game.controladorPause.get()) return fail(12, "Esc does not pause the race");
        shot("pause");
        if (!click("menuButton") || top() != &world) return fail(13, "the pause's menu");
        if (image("estrela1A") != "estrela1.png" || image("estrela2A") != "estrela2.png")
            return fail(14, "the world screen does not show the new star");
        if (host_->window().findView("lock2")->isVisibleInTree()) return fail(15, "level 2 is still locked");
        shot("world_screen_after_level");

        // F11 switches to full screen and back. (The test's X server has no window manager: the
        // window takes the display itself, see the window host's tests; the picture's fit is
        // photographed in a resized window below.)
        key(SDLK_F11);
        if (!host_->isFullscreen()) return fail(16, "F11 does not switch to full screen");
        key(SDLK_F11);
        if (host_->isFullscreen()) return fail(17, "F11 again does not leave full screen");

        // A wider window: the picture keeps its shape, letterboxed, and clicks still find the
        // buttons through the same fit.
        SDL_SetWindowSize(SDL_GetWindowFromID(host_->windowId()), 1200, 640);
        // The X server resizes it in its own time.
        testsupport::advanceUntil([&] { return host_->context().pixelWidth() == 1200; }, [&](double s) { step(s); }, 0.1);
        for (int i = 0; i < 5; ++i) step(0.1);  // a few frames at the new size
        const platform::PixelRect shown = host_->picture();
        if (shown.x != 120 || shown.y != 0 || shown.width != 960 || shown.height != 640)
            return fail(18, "the wider window's picture is not letterboxed");
        shot("world_screen_wide_window");
        if (!click("backButton") || top() != &playMenu) return fail(19, "a click in the wider window");
        key(SDLK_ESCAPE);
        if (top() != &mainMenu) return fail(20, "Esc on the play menu");
        key(SDLK_ESCAPE);  // the main menu has nothing behind it
        if (top() != &mainMenu) return fail(21, "Esc left the main menu");
        return 0;
    }

    // Kids mode bought on the mode selection of level 2 by clicking Buy in the store's own
    // confirmation dialog; the level starts with the kids' penguin.
    int buyKidsMode() {
        RemoteConfig::sharedInstance().isModeSelectionEnabled = true;
        RemoteConfig::sharedInstance().showModeSelectionLocks = true;
        if (const int failed = launch()) return failed;
        AppDelegate& delegate = AppDelegate::shared();
        ShopViewController& shop = *delegate.controladorLoja;
        delegate.recordsJogo->setUnlocked(true, 2, 1);
        if (shop.comprouKidsMode || shop.getCurrentlyUsedPenguin() != kPenguinClassic) return fail(30, "a new profile has kids mode");
        if (!click("playButton") || !click("world1Button") || !click("fase2Button")) return fail(31, "the road to level 2");
        if (top() != delegate.modeSelectionViewController) return fail(32, "level 2 opens no mode selection");
        shot("mode_selection");
        if (!click("smallerLeftButton")) return fail(33, "the kids mode button");
        for (int i = 0; i < 30 && !host_->window().topAlert(); ++i) step(0.1);
        platform::Alert* dialog = host_->window().topAlert();
        if (!dialog) return fail(34, "no confirmation dialog");
        if (dialog->title() != "Buy Kids Mode for " + platform::Store::shared().product("dedozedezoz.kidsMode")->formattedPrice() + "?")
            return fail(35, "the dialog does not name kids mode and its price");
        if (top() != delegate.modeSelectionViewController) return fail(36, "the game moved on before the answer");
        shot("store_dialog");
        platform::View* buy = buttonTitled(dialog->view(), "Buy");
        if (!buy || !clickView(buy)) return fail(37, "no Buy button to click");
        for (int i = 0; i < 30 && top() != delegate.controladorJogo; ++i) step(0.1);
        if (host_->window().topAlert()) return fail(38, "the dialog stayed");
        if (top() != delegate.controladorJogo) return fail(39, "the level does not start");
        if (GameLogic::getLevel() != 2 || gameCore().gameState != kGameStateEsperando) return fail(40, "level 2 waits");
        if (!shop.comprouKidsMode || shop.getCurrentlyUsedPenguin() != kPenguinKidsMode)
            return fail(41, "the level is not in kids mode");
        if (!platform::Store::shared().unfinishedTransactions().empty()) return fail(42, "the purchase is not finished");
        step(1);
        shot("kids_mode_level");
        // Read by Python: the shop's array in the progress file (kids mode bought at 2, in use at
        // 8, $10 spent at 9) and the store's ledger.
        const auto saved = testsupport::runPython(
            "import plistlib,sys\n"
            "a=plistlib.load(open(sys.argv[1],'rb'))[0][135]\n"
            "print(a[2], a[8], a[9])\n",
            {ProgressFile::filePath().string()});
        if (saved.output != "True True 10\n") return fail(43, ("the progress file holds " + saved.output).c_str());
        const auto ledger = testsupport::runPython(
            "import sqlite3,sys\n"
            "for row in sqlite3.connect(sys.argv[1]).execute('SELECT product, state, finished FROM transactions'):\n"
            "  print(*row)\n",
            {(profile_ / "Library" / "Store" / "ledger.sqlite").string()});
        if (ledger.output != "dedozedezoz.kidsMode 1 1\n") return fail(44, ("the ledger holds " + ledger.output).c_str());
        return 0;
    }

    // The shop opened from the main menu's shop button; the Super Dozivuz bought there by clicking
    // its button and Buy in the store's dialog. The window's own pixels are checked: the card
    // back shows where the shop's layout puts it, and the bought penguin's switch appears.
    int shop() {
        if (const int failed = launch()) return failed;
        AppDelegate& delegate = AppDelegate::shared();
        ShopViewController& shop = *delegate.controladorLoja;
        const platform::Image menu = host_->snapshot();
        if (!click("shopButton") || top() != &shop) return fail(50, "the main menu's shop button");
        step(0.5);
        const platform::Image before = host_->snapshot();
        shot("shop");
        // A spot of the Super Dozivuz card's back between its picture and its button.
        const platform::Point spot = shop.superPenguinView->convertToWindow({65, 190});
        const platform::Image card = platform::loadImageResource("shop_card_bg");
        if (card.empty()) return fail(51, "no card picture");
        const std::uint8_t* expected = card.pixel(60 * card.width / 120, 180 * card.height / 270);
        if (expected[3] != 255) return fail(52, "the card's back is not opaque there");
        const auto [sx, sy] = pixelOf(spot);
        const std::uint8_t* shown = before.pixel(sx, sy);
        for (int c = 0; c < 3; ++c)
            if (std::abs(shown[c] - expected[c]) > 8) return fail(53, "the window does not show the card's back");
        if (std::abs(menu.pixel(sx, sy)[0] - shown[0]) + std::abs(menu.pixel(sx, sy)[1] - shown[1]) +
                std::abs(menu.pixel(sx, sy)[2] - shown[2]) < 24)
            return fail(54, "the shop looks like the main menu there");

        if (!click("superPenguinButton")) return fail(55, "the Super Dozivuz's button");
        for (int i = 0; i < 30 && !host_->window().topAlert(); ++i) step(0.1);
        platform::Alert* dialog = host_->window().topAlert();
        platform::View* buy = dialog ? buttonTitled(dialog->view(), "Buy") : nullptr;
        if (!buy || !clickView(buy)) return fail(56, "no Buy button to click");
        for (int i = 0; i < 30 && !shop.comprouSuperPenguin; ++i) step(0.1);
        step(0.5);
        if (!shop.comprouSuperPenguin || shop.getCurrentlyUsedPenguin() != kPenguinSuper)
            return fail(57, "the Super Dozivuz is not bought and in use");
        if (!shop.superPenguinSwitch->isVisibleInTree() || !shop.superPenguinSwitch->isOn())
            return fail(58, "its switch is not shown on");
        const platform::Image after = host_->snapshot();
        shot("shop_bought");
        // Where the switch now lies, the picture changed.
        const platform::Rect s = shop.superPenguinSwitch->frame();
        int changed = 0, total = 0;
        for (float y = s.minY() + 2; y < s.maxY() - 2; y += 2)
            for (float x = s.minX() + 2; x < s.maxX() - 2; x += 2, ++total) {
                const auto [px, py] = pixelOf(shop.superPenguinView->convertToWindow({x, y}));
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(after.pixel(px, py)[c] - before.pixel(px, py)[c]);
                if (d > 30) ++changed;
            }
        if (changed * 3 < total) return fail(59, "the window does not show the switch");

        // The wheel over the strip scrolls it along, a fifth of the screen a notch, and back.
        platform::ScrollView& strip = *shop.viewProdutos;
        const float start = strip.contentOffset().x;
        const float notch = strip.frame().size.width / 5;
        const platform::Point over = strip.convertToWindow(strip.bounds().center());
        testsupport::pushWheel(*host_, over, -2);
        step(0.2);
        if (strip.contentOffset().x != std::min(start + 2 * notch, strip.maximumOffset().x))
            return fail(60, "the wheel turned down does not scroll the shop's strip along");
        shot("shop_wheel");
        testsupport::pushWheel(*host_, over, 2);
        step(0.2);
        if (strip.contentOffset().x != start) return fail(61, "the wheel turned up does not scroll the strip back");
        return 0;
    }

    // Pictures of the game's art damaged or missing, each in a way of its own: the atlas of every
    // world and the sheet of the outfit played. The level start that first loads one tells it in
    // one alert naming it (with the others it loads); a level started again, or the next world's,
    // tells none of them again.
    int damagedArt() {
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
        const int outfit = kPenguinGirl;
        const std::string sheet = *GameLogic::folhaDoPinguim(outfit, true);
        std::map<std::string, testsupport::ArtDamage> damaged = {{sheet, testsupport::ArtDamage::CutInHalf}};
        for (int world = 1; world <= 6; ++world) damaged[GameLogic::texturaDoMundo(world)] = testsupport::kArtDamages[world - 1];
        const testsupport::DamagedArt art(platform::Bundle::builtInFolders().front(), damaged);
        std::vector<std::filesystem::path> folders = platform::Bundle::main().searchFolders();
        folders.front() = art.folder();
        platform::Bundle::main().setSearchFolders(folders);
        AppDelegate& delegate = AppDelegate::shared();
        delegate.setLaunchChoice(PlayChoice{1, 1, outfit});
        if (const int failed = launch(true)) return failed;
        WorldViewController& world = *delegate.controladorMainMenu->controladorPlayMenu->controladorMundo;
        // The alerts that came up by now: one, naming exactly `pictures` of the damaged; it is
        // answered. No alert when `pictures` is empty.
        auto told = [&](const std::vector<std::string>& pictures) {
            for (int i = 0; i < 5; ++i) step(0.1);
            const auto alerts = host_->window().alerts();
            if (pictures.empty()) return alerts.empty();
            if (alerts.size() != 1 || alerts[0]->title() != "Damaged game files") return false;
            const std::string& message = alerts[0]->message();
            for (const auto& [picture, damage] : damaged) {
                size_t times = 0;
                for (size_t at = message.find("\n" + picture + "\n"); at != std::string::npos;
                     at = message.find("\n" + picture + "\n", at + 1))
                    ++times;
                const bool wanted = std::find(pictures.begin(), pictures.end(), picture) != pictures.end();
                if (times != (wanted ? 1u : 0u)) return false;
            }
            if (pictures.size() > 1) shot("damaged_art");  // the alert of two pictures
            return alerts[0]->clickButton(0);
        };
        if (top() != delegate.controladorJogo) return fail(80, "the level does not open");
        if (!told({GameLogic::texturaDoMundo(1), sheet})) return fail(81, "world 1's level does not tell its two pictures once");
        world.retry();
        if (!told({})) return fail(82, "the level started again tells them again");
        for (int number = 2; number <= 6; ++number) {
            GameLogic::termina();
            world.setMundo(number);
            if (!world.carregaFase(1)) return fail(83, "a world's level does not start");
            if (!told({GameLogic::texturaDoMundo(number)})) return fail(84, "a world's level does not tell its atlas once");
            world.retry();
            if (!told({})) return fail(85, "a world's level started again tells its atlas again");
        }
        return 0;
    }

    // Every picture of the game's art damaged, each in one of the ways, on the phone's window (the
    // smallest): the start tells what it finds in one alert, and pictures found while that alert
    // is up (here, the rest of the art, asked for one by one) join it instead of coming in an
    // alert over it. The alert, whatever it names, lies inside the window with its button, and
    // names pictures that were damaged.
    int damagedStart() {
        const std::filesystem::path bundle = platform::Bundle::builtInFolders().front();
        std::map<std::string, testsupport::ArtDamage> damaged;
        for (const auto& entry : std::filesystem::directory_iterator(bundle))
            if (entry.path().extension() == ".png")
                damaged[entry.path().filename().string()] = testsupport::kArtDamages[damaged.size() % std::size(testsupport::kArtDamages)];
        if (damaged.size() < 5) return fail(90, "the game's art has too few pictures to damage");
        const testsupport::DamagedArt art(bundle, damaged);
        std::vector<std::filesystem::path> folders = platform::Bundle::main().searchFolders();
        folders.front() = art.folder();
        platform::Bundle::main().setSearchFolders(folders);
        if (const int failed = launch(true)) return failed;
        auto oneAlertInside = [&] {
            for (int i = 0; i < 5; ++i) step(0.1);
            const auto alerts = host_->window().alerts();
            if (alerts.size() != 1 || alerts[0]->title() != "Damaged game files") return false;
            const platform::Rect window = host_->window().bounds();
            std::vector<platform::View*> views{alerts[0]->view()};
            while (!views.empty()) {
                platform::View* view = views.back();
                views.pop_back();
                const platform::Rect frame{view->convertToWindow({0, 0}), view->bounds().size};
                if (!window.insetBy(-0.5f, -0.5f).contains(frame)) return false;
                for (const auto& sub : view->subviews()) views.push_back(sub.get());
            }
            std::istringstream lines(alerts[0]->message());
            for (std::string line; std::getline(lines, line);)
                if (line.ends_with(".png") && !damaged.contains(line)) return false;
            return true;
        };
        if (!oneAlertInside()) return fail(91, "the start does not tell its damaged pictures in one alert inside the window");
        for (const auto& [picture, damage] : damaged) platform::loadArt(picture);
        if (!oneAlertInside()) return fail(92, "pictures found while the alert is up do not join it, inside the window");
        shot("damaged_start");
        if (!host_->window().alerts()[0]->clickButton(0)) return fail(93, "the alert's button cannot be pressed");
        for (int i = 0; i < 5; ++i) step(0.1);
        if (!host_->window().alerts().empty()) return fail(94, "an alert is left after the one that told them all");
        return 0;
    }

    // Twelve quick clicks on PLAY, as the desktop hands them to the window while the play menu
    // slides in: the play menu opens, and nothing else does.
    int quickClicks() {
        if (const int failed = launch()) return failed;
        MainMenuViewController& mainMenu = *AppDelegate::shared().controladorMainMenu;
        platform::View* play = host_->window().findView("playButton");
        if (!play || !play->isVisibleInTree()) return fail(70, "no PLAY to click");
        const platform::Point where = play->convertToWindow(play->bounds().center());
        for (int i = 0; i < 12; ++i) {
            mouse(SDL_MOUSEBUTTONDOWN, where);
            mouse(SDL_MOUSEBUTTONUP, where);
            step(0.02);
        }
        for (int i = 0; i < 10; ++i) step(0.1);
        shot("quick_clicks");
        if (top() != mainMenu.controladorPlayMenu.get()) return fail(71, "the clicks did not stop at the play menu");
        if (host_->window().topAlert()) return fail(72, "a pop-up came up over the play menu");
        return 0;
    }

private:
    // The pixel of the window's picture that shows screen point `p`.
    std::pair<int, int> pixelOf(platform::Point p) {
        const platform::PixelRect shown = host_->picture();
        const platform::Size size = host_->window().bounds().size;
        return {static_cast<int>(shown.x + p.x * shown.width / size.width),
                static_cast<int>(shown.y + p.y * shown.height / size.height)};
    }
    // Opens the window and launches the game to its main menu (or, with `toTheLevel`, to the
    // level of the launch choice set before).
    int launch(bool toTheLevel = false) {
        platform::Profile::setShared(profile_);
        platform::Profile::shared().ensureFolders();
        platform::Reachability::shared().setReachable(false);  // the launch's downloads go nowhere
        platform::Settings::shared().setString("analyticsServerDomain", "");  // events stay in the profile
        platform::Settings::shared().setString("analyticsServiceURL", "");
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
        platform::Clock::setShared(&clock_);
        platform::RunLoop::setMain(&loop_);
        loop_.adoptCurrentThread();
        RemoteConfig::sharedInstance().multiplayerEnabled = false;  // the single-player menu

        AppDelegate& delegate = AppDelegate::shared();
        host_ = platform::WindowHost::open("Vantoro menus test",
                                           platform::screenMetricsFor(platform::DeviceProfile::current()));
        if (!host_) return fail(1, "no window");
        host_->setFramesPerSecond(5);  // each frame goes to the X server as a whole picture
        for (int i = 0; i < 5; ++i) host_->pumpOnce();
        if (!host_->launch(delegate)) return fail(2, "the launch failed");
        delegate.controladorJogo->setAnimationFrameInterval(3);  // 20 frames a second are plenty for a race
        step(0.5);
        if (toTheLevel) return 0;
        if (top() != delegate.controladorMainMenu) return fail(3, "the game does not open on the main menu");
        return 0;
    }
    static int fail(int number, const char* why) {
        std::fprintf(stderr, "menus window road, step %d: %s\n", number, why);
        return number;
    }
    platform::ViewController* top() { return host_->window().topViewController(); }
    void step(double seconds) {
        host_->pumpOnce(0);
        loop_.advance(seconds);
    }
    void push(SDL_Event event) { SDL_PushEvent(&event); }
    void mouse(Uint32 type, platform::Point at) {
        testsupport::pushLeftButton(*host_, type, at);
        host_->pumpOnce(0);
    }
    // Clicks the middle of the button of outlet `name` where the window shows it, and lets the
    // screen change run to its end. False when it is not there to click.
    bool click(const std::string& name) { return clickView(host_->window().findView(name)); }
    bool clickView(platform::View* view) {
        if (!view || !view->isVisibleInTree()) return false;
        const platform::Point centre = view->convertToWindow(view->bounds().center());
        platform::View* hit = host_->window().hitTest(centre);
        if (!hit || !hit->isDescendantOf(view)) return false;
        mouse(SDL_MOUSEBUTTONDOWN, centre);
        step(0.05);
        mouse(SDL_MOUSEBUTTONUP, centre);
        for (int i = 0; i < 5; ++i) step(0.1);
        return true;
    }
    void key(SDL_Keycode code) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = host_->windowId();
            e.key.keysym.sym = code;
            push(e);
        }
        for (int i = 0; i < 5; ++i) step(0.1);
    }
    // The button titled `title` in `view`'s tree.
    static platform::View* buttonTitled(platform::View* view, const std::string& title) {
        if (auto* button = dynamic_cast<platform::Button*>(view); button && button->currentTitle() == title) return button;
        for (const auto& sub : view ? view->subviews() : std::vector<std::shared_ptr<platform::View>>{})
            if (platform::View* found = buttonTitled(sub.get(), title)) return found;
        return nullptr;
    }
    std::string image(const std::string& outlet) {
        auto* view = dynamic_cast<platform::ImageView*>(host_->window().findView(outlet));
        return view ? view->imageName() : "";
    }
    void shot(const std::string& name) {
        platform::savePng(host_->snapshot(), folder_ / ("menus_window_" + name + ".png"));
    }

    std::filesystem::path folder_;
    std::filesystem::path profile_;
    platform::ManualClock clock_{platform::HeadlessHost::kDefaultStartTime};
    platform::RunLoop loop_{clock_};
    std::unique_ptr<platform::WindowHost> host_;
};

const char* const kScreens[] = {"main_menu", "play_menu", "world_screen", "help_view", "level_cleared",
                                "pause", "world_screen_after_level", "world_screen_wide_window"};

// The private X display of this program (SDL keeps the first one it opened), or null without one.
testsupport::XvfbDisplay* display() {
    static auto* display = new testsupport::XvfbDisplay();
    return display->available() ? display : nullptr;
}
std::filesystem::path screenshots() {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("VANTORO_BINARY_DIR")) / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs `play` of a window game in a profile folder of its own and ends the process with its
// answer. In a child process of its own, as the other window tests: the window's GL driver,
// unloaded when the window closes, leaves the leak checker's exit scan nothing to crash on there
// (the game and its window are left to the process's end).
[[noreturn]] void playAndExit(int (WindowPlay::*play)()) {
    int answer = 0;
    {
        testsupport::TempDir profile;
        answer = (new WindowPlay(screenshots(), profile.path())->*play)();
    }
    std::_Exit(answer);
}

TEST(MenusWindow, TheRoadOfALevelByMouseClicksEscAndF11) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    const std::filesystem::path folder = screenshots();
    for (const char* screen : kScreens) std::filesystem::remove(folder / ("menus_window_" + std::string(screen) + ".png"));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(&WindowPlay::road), ::testing::ExitedWithCode(0), "");

    for (const char* screen : kScreens) {
        const platform::Image picture = platform::loadPng(folder / ("menus_window_" + std::string(screen) + ".png"));
        EXPECT_GT(picture.width, 0) << screen;
    }
    // The wider window shows the screen whole between two black bars.
    const platform::Image wide = platform::loadPng(folder / "menus_window_world_screen_wide_window.png");
    ASSERT_EQ(wide.width, 1200);
    ASSERT_EQ(wide.height, 640);
    for (int x : {10, 1190}) {
        const std::uint8_t* bar = wide.pixel(x, 320);
        EXPECT_EQ(bar[0] + bar[1] + bar[2], 0) << x;
    }
    const std::uint8_t* inside = wide.pixel(600, 320);
    EXPECT_GT(inside[0] + inside[1] + inside[2], 0);
}

// A broken installation: pictures of the game's art damaged or missing (a copy of the build's
// art, damaged there), each told once in the window, in one alert naming it, as the level start
// that first loads it comes; the game plays on.
TEST(MenusWindow, EachDamagedPictureOfTheGamesArtIsToldOnceInAnAlertNamingIt) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(&WindowPlay::damagedArt), ::testing::ExitedWithCode(0), "");
}

// Twelve quick clicks on PLAY in the window, one after another while the play menu slides in:
// only the first counts (the phone drops touches during its transitions), so no world of the play
// menu on its way in is opened, and no world's locked pop-up comes up.
// A broken installation whose every picture is damaged: one alert at a time tells them, within
// the phone's window, its button in reach.
TEST(MenusWindow, DamagedPicturesFoundTogetherAreToldInOneAlertThatFitsThePhonesWindow) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(&WindowPlay::damagedStart), ::testing::ExitedWithCode(0), "");
}

TEST(MenusWindow, QuickClicksOnPlayWhileThePlayMenuSlidesInOpenOnlyThePlayMenu) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(&WindowPlay::quickClicks), ::testing::ExitedWithCode(0), "");
}

// Kids mode bought from its button on the mode selection, the purchase confirmed by a click on
// the store dialog's Buy: the level starts in kids mode, and the purchase is in the progress file
// and finished in the store's ledger.
TEST(MenusWindow, KidsModeBoughtOnTheModeSelectionByClickingBuy) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    const std::filesystem::path folder = screenshots();
    for (const char* screen : {"mode_selection", "store_dialog", "kids_mode_level"})
        std::filesystem::remove(folder / ("menus_window_" + std::string(screen) + ".png"));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(&WindowPlay::buyKidsMode), ::testing::ExitedWithCode(0), "");

    EXPECT_GT(platform::loadPng(folder / "menus_window_store_dialog.png").width, 0);
}

// The shop from the main menu in the window: its picture read back from the window, the Super
// Dozivuz bought there by clicks, and its strip scrolled by the mouse wheel.
TEST(MenusWindow, TheShopFromTheMainMenuBuysTheSuperDozivuzByClicks) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    const std::filesystem::path folder = screenshots();
    for (const char* screen : {"shop", "shop_bought", "shop_wheel"})
        std::filesystem::remove(folder / ("menus_window_" + std::string(screen) + ".png"));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAndExit(&WindowPlay::shop), ::testing::ExitedWithCode(0), "");

    EXPECT_GT(platform::loadPng(folder / "menus_window_shop.png").width, 0);
    EXPECT_GT(platform::loadPng(folder / "menus_window_shop_bought.png").width, 0);
    EXPECT_GT(platform::loadPng(folder / "menus_window_shop_wheel.png").width, 0);
}

}  // namespace
