// Minimal stand-ins for the services of other subsystems (see the headers in this folder).
#include "gamecore/stubs/analytics.h"
#include "gamecore/stubs/app_delegate.h"
#include "gamecore/stubs/game_view_controller.h"
#include "gamecore/stubs/records.h"
#include "gamecore/stubs/shop_view_controller.h"

namespace gamecore_stubs {

namespace {
ShopViewController* gLoja = nullptr;
Records* gRecords = nullptr;
GameViewController* gTela = nullptr;
std::string gUltimoEvento;
Parametros gUltimosParametros;
}  // namespace

AppDelegate& AppDelegate::shared() {
    static AppDelegate* delegate = [] {
        auto* d = new AppDelegate();
        gLoja = new ShopViewController();
        gRecords = new Records();
        gTela = new GameViewController();
        d->controladorLoja = gLoja;
        d->recordsJogo = gRecords;
        d->controladorJogo = gTela;
        return d;
    }();
    return *delegate;
}

void AppDelegate::resetForTests() {
    AppDelegate& d = shared();
    *gLoja = ShopViewController();
    *gRecords = Records();
    *gTela = GameViewController();
    WorldInfoManager* table = d.worldInfoManager;
    d = AppDelegate();
    d.controladorLoja = gLoja;
    d.recordsJogo = gRecords;
    d.controladorJogo = gTela;
    d.worldInfoManager = table;
    gUltimoEvento.clear();
    gUltimosParametros.clear();
}

void GameAnalytics::sendEvent(const std::string& nome, const Parametros* withParameters) {
    gUltimoEvento = nome;
    gUltimosParametros = withParameters ? *withParameters : Parametros{};
}
const std::string& GameAnalytics::ultimoEvento() { return gUltimoEvento; }
const Parametros& GameAnalytics::ultimosParametros() { return gUltimosParametros; }

GameAnalyticsOneTimeEvents& GameAnalyticsOneTimeEvents::sharedInstance() {
    static auto* instance = new GameAnalyticsOneTimeEvents();
    return *instance;
}

}  // namespace gamecore_stubs
