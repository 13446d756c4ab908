// Least form of the world screen (WorldViewController), until the menus land: it keeps the
// world and level being played and answers the level-end and pause buttons. There is no level
// selection to return to yet, so "menu" and "next" after level 8 start the level just played
// again instead. Reached through controladorMundo() in place of the application delegate's
// controladorMainMenu -> controladorPlayMenu -> controladorMundo.
#pragma once
#include "app/AppDelegate.h"
#include "gamecore/EAGLView.h"
#include "gamecore/GameViewController.h"
#include "gamecore/game_logic.h"
#include "progression/ShopViewController.h"

namespace gamecore_stubs {

class WorldViewController {
public:
    int mundo = 1;
    int fase = 1;

    // Sets the level, then starts it in the game core.
    bool carregaFase(int f) {
        fase = f;
        return GameLogic::carregaFase(f, mundo);
    }
    void retry() {
        GameLogic::termina();
        carregaFase(fase);
    }
    void next() {
        GameLogic::termina();
        carregaFase(fase > 7 ? fase : fase + 1);
    }
    void menu() {
        GameLogic::termina();
        carregaFase(fase);
    }
    // The no-ads purchase of the level-end and game-over buttons.
    void noAds() {
        if (ShopViewController* loja = AppDelegate::shared().controladorLoja) loja->buyNoAds();
    }
};

inline WorldViewController& controladorMundo() {
    static auto* world = new WorldViewController();
    return *world;
}

}  // namespace gamecore_stubs
