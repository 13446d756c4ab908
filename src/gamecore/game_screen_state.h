// GameScreenState: the game screen as the game core sees it. What the core shows and hides on
// the screen is kept in the ShownText, ShownVisibility and ShownPicture members below, so the core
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
    ShownText waitingText{"Touch to start!"};
    ShownVisibility waitingTextVisible{false};
    ShownText bestTimeInitialText;
    ShownVisibility bestTimeInitialTextVisible{false};
    ShownVisibility skipWatchButtonVisible{false};
    ShownVisibility pauseButtonVisible{true};
    ShownVisibility superFishButtonVisible{true};
    // The two overlays.
    ShownVisibility fimDaFaseViewVisible{false};
    ShownVisibility fimDaFaseMultiplayerViewVisible{false};
    // Level-cleared overlay (fimDaFaseView): the texts and the visibility the level end sets.
    ShownText levelCleardText;
    ShownText yourTimeText;
    ShownText yourTimeOnlyText;
    ShownText nextStarText;
    ShownVisibility nextStarVisible{false};
    ShownVisibility estrelaAVisible{false};
    ShownVisibility estrelaBVisible{false};
    ShownVisibility estrelaCVisible{false};
    ShownVisibility botaoNextVisible{false};
    ShownVisibility bannerVisible{true};
    ShownVisibility noAdsButtonVisible{true};
    ShownVisibility levelClearedYourTimeAndBestTimeViewVisible{false};
    ShownVisibility levelClearedYourTimeOnlyViewVisible{false};
    // Multiplayer result overlay (fimDaFaseMultiplayerView), filled by the multiplayer race.
    ShownText multiplayerClearedText;
    ShownText multiplayerClearedDetail;  // the line under it: what became of the race's turn
    ShownText meuNome;
    ShownText meuTempo;
    ShownText nomeAdversario;
    ShownText tempoAdversario;
    ShownText lblMyWinCount{"0"};
    ShownText lblOtherWinCount{"0"};
    ShownPicture myImage{"PDMulti_barra-avatar.png"};
    ShownPicture otherImage{"PDMulti_barra-avatar.png"};
    ShownVisibility myTrofeuVisible{false};
    ShownVisibility otherTrofeuVisible{false};
    ShownVisibility shareButtonVisible{true};
    ShownVisibility btnReplayVideoVisible{true};  // the replay button: it replays only a watched turn
    // The pause screen's game-over line (controladorPause's percentClearedLabel).
    ShownText percentClearedText;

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
