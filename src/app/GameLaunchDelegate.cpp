/*
 * Turns the play command's words into a choice of world, level and penguin, then launches the
 * application straight into that level. The launch prepares AppDelegate's shared state first,
 * makes the game screen the window's root and asks the world controller to load the level. Later
 * activation, resignation and termination callbacks work on that same screen, which is held here
 * by shared_ptr and known to AppDelegate by raw pointer.
 */
#include "app/GameLaunchDelegate.h"

#include <charconv>

#include "app/AppDelegate.h"
#include "gamecore/GameViewController.h"
#include "gamecore/stubs/world_screen.h"
#include "platform/core/log.h"
#include "platform/ui/window.h"
#include "progression/ShopViewController.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

namespace {
// Accepts the text only if all of it is a number: from_chars stops at the first character it
// cannot use, so "12x" yields 12 with p short of fim and is refused. Empty text and values too
// large for int come back as an error code.
bool leInteiro(const std::string& texto, int* valor) {
    const char* fim = texto.data() + texto.size();
    auto [p, erro] = std::from_chars(texto.data(), fim, *valor);
    return erro == std::errc() && p == fim;
}
}  // namespace

std::optional<PlayChoice> parsePlayArguments(const std::vector<std::string>& arguments, std::string* error) {
    PlayChoice escolha;
    // One bad word gives up the whole choice, including values already parsed. The message is
    // dropped when error is null.
    auto falha = [&](const std::string& mensagem) -> std::optional<PlayChoice> {
        if (error) *error = mensagem;
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag != "--world" && flag != "--level" && flag != "--penguin") return falha("unknown flag " + flag);
        if (i + 1 >= arguments.size()) return falha(flag + " needs a value");
        int valor = 0;
        // The ++i here consumes the value, so the loop's own ++i lands on the next flag. A
        // repeated flag overwrites: --level 2 --level 5 leaves 5.
        if (!leInteiro(arguments[++i], &valor)) return falha(flag + ": not a number: " + arguments[i]);
        if (flag == "--world") {
            if (valor < 1 || valor > 6) return falha("--world: from 1 to 6");
            escolha.world = valor;
        } else if (flag == "--level") {
            if (valor < 1 || valor > 8) return falha("--level: from 1 to 8");
            escolha.level = valor;
        } else {
            if (valor < 0 || valor > 13) return falha("--penguin: from 0 to 13");
            escolha.penguin = valor;
        }
    }
    return escolha;
}

GameLaunchDelegate::GameLaunchDelegate(PlayChoice choice) : choice_(choice) {}

GameLaunchDelegate::~GameLaunchDelegate() {
    AppDelegate& app = AppDelegate::shared();
    // Withdraws the raw pointer only while it still names this screen, so a controller registered
    // since then stays.
    if (app.controladorJogo == screen_.get()) app.controladorJogo = nullptr;
}

bool GameLaunchDelegate::didFinishLaunching(platform::Application& application, const platform::ApplicationLaunchOptions&) {
    AppDelegate& app = AppDelegate::shared();
    app.initializeRecords();
    ZoraduvAROverEvedeza::sharedABTestManager().setNewUserOfApp(app.isNewUserOpeningApp);
    app.applyStoredRemoteConfig();
    // The test is for presence, not value, so --penguin 0 is applied as well.
    if (choice_.penguin && app.controladorLoja) app.controladorLoja->usePenguin(*choice_.penguin);

    screen_ = std::make_shared<GameViewController>();
    app.controladorJogo = screen_.get();
    if (platform::Window* janela = application.window()) janela->setRootViewController(screen_);

    // As the world screen does: the game screen shows, then the level loads and waits for a touch.
    gamecore_stubs::WorldViewController& mundo = gamecore_stubs::controladorMundo();
    mundo.mundo = choice_.world;
    if (!mundo.carregaFase(choice_.level)) {
        platform::logf("world %d level %d cannot be started", choice_.world, choice_.level);
        return false;
    }
    return true;
}

void GameLaunchDelegate::didBecomeActive(platform::Application&) {
    // Every activation: the configuration and the A/B groups are fetched again.
    AppDelegate::shared().updateRemoteConfig();
    ZoraduvAROverEvedeza::sharedABTestManager().updateInformationFromServer();
}

void GameLaunchDelegate::willResignActive(platform::Application&) {
    // The screen is null until launch has run; the progress is saved either way.
    if (screen_) {
        screen_->stopAnimation();
        screen_->pause();
    }
    AppDelegate::shared().saveRecords();
}

void GameLaunchDelegate::willTerminate(platform::Application& application) {
    willResignActive(application);
    if (screen_) screen_->stopAnimation();
}
