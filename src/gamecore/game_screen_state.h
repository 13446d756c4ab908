// GameScreenState: the game screen as the game core sees it. What the core shows and hides on
// the screen is kept in the TextoNaTela, VisivelNaTela and FotoNaTela members below, so the core
// can run (tests, the race runner) without the views; the methods are the screen's answers to
// the level's end, its game over and its offers, which do nothing here. The game screen
// (GameViewController) derives from it and fills the methods in.
// Main thread only.
// Depends on: the screen outlets' values (screen_outlets.h).
#pragma once
#include "gamecore/screen_outlets.h"

class GameScreenState {
public:
    GameScreenState() = default;
    virtual ~GameScreenState() = default;
    GameScreenState(const GameScreenState&) = delete;
    GameScreenState& operator=(const GameScreenState&) = delete;

    // Play labels and buttons.
    TextoNaTela waitingText{"Touch to start!"};
    VisivelNaTela waitingTextVisible{false};
    TextoNaTela bestTimeInitialText;
    VisivelNaTela bestTimeInitialTextVisible{false};
    VisivelNaTela skipWatchButtonVisible{false};
    VisivelNaTela pauseButtonVisible{true};
    VisivelNaTela superFishButtonVisible{true};
    // The two overlays.
    VisivelNaTela fimDaFaseViewVisible{false};
    VisivelNaTela fimDaFaseMultiplayerViewVisible{false};
    // Level-cleared overlay (fimDaFaseView): the texts and the visibility the level end sets.
    TextoNaTela levelCleardText;
    TextoNaTela yourTimeText;
    TextoNaTela yourTimeOnlyText;
    TextoNaTela nextStarText;
    VisivelNaTela nextStarVisible{false};
    VisivelNaTela estrelaAVisible{false};
    VisivelNaTela estrelaBVisible{false};
    VisivelNaTela estrelaCVisible{false};
    VisivelNaTela botaoNextVisible{false};
    VisivelNaTela bannerVisible{true};
    VisivelNaTela noAdsButtonVisible{true};
    VisivelNaTela levelClearedYourTimeAndBestTimeViewVisible{false};
    VisivelNaTela levelClearedYourTimeOnlyViewVisible{false};
    // Multiplayer result overlay (fimDaFaseMultiplayerView), filled by the multiplayer race.
    TextoNaTela multiplayerClearedText;
    TextoNaTela meuNome;
    TextoNaTela meuTempo;
    TextoNaTela nomeAdversario;
    TextoNaTela tempoAdversario;
    TextoNaTela lblMyWinCount{"0"};
    TextoNaTela lblOtherWinCount{"0"};
    FotoNaTela myImage{"PDMulti_barra-avatar.png"};
    FotoNaTela otherImage{"PDMulti_barra-avatar.png"};
    VisivelNaTela myTrofeuVisible{false};
    VisivelNaTela otherTrofeuVisible{false};
    VisivelNaTela shareButtonVisible{true};
    VisivelNaTela btnReplayVideoVisible{true};  // the replay button: it replays only a watched turn
    // The pause screen's game-over line (controladorPause's percentClearedLabel).
    TextoNaTela percentClearedText;

    // --- What the game core asks of the screen ---------------------------------------------
    // The level-cleared overlay over a finished level; the failed level; the game-over screen.
    virtual void finishedLevel() {}
    virtual void failedLevel() {}
    virtual void gameOver() {}
    // The rating prompt and the multiplayer announcement after a level.
    virtual void popUpRating() {}
    virtual void popUpUnlockMultiplayer() {}
    // The level-end button bar for the ad and multiplayer state.
    virtual void setLevelClearedScreenButtons() {}
    // The penguin offer during a level, and its removal.
    virtual void offerProductOnGameplay() {}
    virtual void removeOfferProductOnGameplay() {}
    // The level end's second half, once the bonus round (if any) is over.
    virtual void fimDaFase2() {}
};
