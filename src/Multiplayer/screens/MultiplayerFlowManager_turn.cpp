// The hand-over of a turn between a match and the game core: a race against the opponent's run
// (the ghost), a replay of a finished turn, and the player's run taken back as samples.
#include <algorithm>
#include <cstdlib>

#include "Multiplayer/DataPoints.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "Multiplayer/screens/LinkToCreateGameViewController.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "services/analytics/PerformanceManager.h"

namespace {

GameLevelManager& gerenciadorDeJogos() { return GameLevelManager::sharedGameLevelManager(); }

// Copies a stored run into a run buffer from its first record; a run longer than the buffer
// (made by another device) gives only its first 1200 samples. Records past the copy keep what
// an earlier copy left there.
void copiaAmostras(const RacePoints& amostras, RaceFrame* destino) {
    // A run of 300 samples fills records 0 to 299 and an empty run writes nothing, so a caller has
    // to tell the game core separately when there is no run to show.
    const size_t n = std::min(amostras.size(), static_cast<size_t>(kTamanhoDaCorrida));
    for (size_t i = 0; i < n; ++i) {
        const DataPoints& a = amostras[i];
        // The values are positional, so their order has to follow the fields of RaceFrame. The
        // state of a sample travels as the frame's flags; finishedRaceWithBestTime does the
        // reverse conversion and the two must stay in step.
        destino[i] = RaceFrame{a.getX(), a.getY(), a.getVelocityX(), a.getVelocityY(), a.getAngle(), a.getState()};
    }
}

// What a race and a replay both show of the two players.
struct Players {
    std::string meuNome, nomeAdversario;
    int motoAdversaria = 0;
    int minhasVitorias = 0, vitoriasAdversario = 0;
    // Either picture may be empty, since jogadoresDe only looks in the cache. An empty
    // fotoAdversario is what makes the callers ask for it.
    Picture minhaFoto, fotoAdversario;
    std::string meusComentarios, comentariosAdversario;
};

// Gathers the names, wins, bikes, pictures and comments that callGameController and
// callResultController both pass on. It reads the match and the picture cache and requests nothing
// itself.
Players jogadoresDe(const MultiplayerGame& jogo) {
    Players j;
    const auto eu = gerenciadorDeJogos().currentUser();
    // The games manager's current user takes precedence over the copy kept in the match, which
    // serves only when there is no current user. The picture lookup below follows the same rule
    // with the id.
    j.meuNome = eu ? eu->getName() : jogo.getCurrentUser().getName();
    j.nomeAdversario = jogo.getOtherUser().getName();
    j.motoAdversaria = static_cast<int>(jogo.getOtherMoto());
    j.minhasVitorias = jogo.getMyWins();
    j.vitoriasAdversario = jogo.getOpponnentWins();
    ZulFacebookManager& facebook = ZulFacebookManager::getInstance();
    j.minhaFoto = facebook.getCachedUserPictureForUserId(eu ? eu->getUserId() : jogo.getCurrentUserId());
    j.fotoAdversario = facebook.getCachedUserPictureForUserId(jogo.getOtherUser().getUserId());
    // A turn without comments becomes an empty text, so the game core receives a string in both
    // cases.
    j.meusComentarios = jogo.getMyComments().value_or("");
    j.comentariosAdversario = jogo.getOtherComments().value_or("");
    return j;
}

}  // namespace

// Routes the selected match by its state: 0 starts the race, 2 starts the replay, and anything
// else goes to the home screen.
void MultiplayerFlowManager::callNextControllerForCurrentGame() {
    if (!isInMultiplayerMode) {
        // With false as the last argument, the alert's button also leaves multiplayer. The
        // selection is then dropped, so the match does not stay current outside the mode.
        showPopUpWithTitle("Go to multiplayer", "Go to multiplayer to play the game from this link", false);
        gerenciadorDeJogos().setCurrentGame(nullptr);
        return;
    }
    const auto jogo = gerenciadorDeJogos().getCurrentGame();
    // No selected match counts as state 3, which is neither a race nor a replay and so falls
    // through to the home screen.
    const int estado = jogo ? jogo->getCurrentState() : 3;
    if (estado == 0) callGameController();
    else if (estado == 2) callResultController();
    else callMainController();
}

void MultiplayerFlowManager::shouldCallGameController() {
    // Asks only while the friends are unknown; a list that arrived empty still counts as known.
    // The answer comes back through handleReceivedCurrentUserFriends.
    if (!friendsDictionary) ZulFacebookManager::getInstance().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, this);
    if (isInMultiplayerMode) {
        callGameController();
        return;
    }
    gerenciadorDeJogos().setCurrentGame(nullptr);
    showPopUpWithTitle("New game", "A new game is available for you on multiplayer.", false);
}

// Both turn starters call this before pushing the game screen. With the index level + 8 x world -
// 9, level 8 of world 5 gives 39 and is raced, while level 1 of world 6 gives 40 and is refused.
bool MultiplayerFlowManager::recusaNivelNovo(int fase, int mundo) {
    if (MultiplayerUtils::getIndexByLevel(fase, mundo) <= kHighestLevelIndex) return false;
    // Home comes before the alert because an unforced alert is not shown while a race is the front
    // screen. The true below keeps the player in multiplayer when the alert closes.
    callMainController();
    showPopUpWithTitle(multiplayerflow::kUpdateGameTitle, "Update Vantoro to the latest version to play this game.", true);
    return true;
}

void MultiplayerFlowManager::pushGameScreen() {
    GameViewController* tela = GameViewController::gameScreen();
    // With the game screen already in front nothing is pushed, so a further race or replay reuses
    // it instead of stacking it twice.
    if (!tela || !navigationController || isGameScreenInFront()) return;
    // A game started from the link screen is done with it: back from the race, the home screen
    // shows the match, not the friend's link.
    if (linkScreen_ && linkScreen_->isShown()) linkScreen_->goBack();
    // The stack shares ownership of the screen, which must therefore already be held by a
    // shared_ptr.
    navigationController->push(tela->shared_from_this(), true);
}

void MultiplayerFlowManager::callGameController() {
    const auto jogo = gerenciadorDeJogos().getCurrentGame();
    if (!jogo) {
        callMainController();
        return;
    }
    // 1.
    const RacePoints& dele = jogo->getOtherUserPoints();
    // An opponent without samples means a race with no ghost and a time of 0. The flag matters
    // because the shared buffer then still holds whatever run was copied before.
    const bool comFantasma = !dele.empty();
    const float tempoDele = comFantasma ? jogo->getOtherTime() : 0.0f;
    copiaAmostras(dele, corridaDoAdversario);
    // 2.
    const int fase = jogo->getLevel();
    const int mundo = jogo->getWorld();
    const Players j = jogadoresDe(*jogo);
    // 3.
    if (recusaNivelNovo(fase, mundo)) return;
    // 4.
    pushGameScreen();
    // The race does not wait for the picture; handleReceivedPicture passes it on when it arrives.
    if (!j.fotoAdversario) askForOpponentPicture(*jogo);
    GameLogic::carregaMultiplayerFase(fase, mundo, comFantasma, corridaDoAdversario, tempoDele, j.meuNome, j.nomeAdversario,
                                      j.motoAdversaria, j.minhaFoto, j.fotoAdversario, j.minhasVitorias,
                                      j.vitoriasAdversario, j.meusComentarios, j.comentariosAdversario);
}

// Follows the same steps as callGameController, but needs both runs and both times, because a
// replay shows the two players and nobody drives.
void MultiplayerFlowManager::callResultController() {
    const auto jogo = gerenciadorDeJogos().getCurrentGame();
    if (!jogo) {
        callMainController();
        return;
    }
    // 1.
    copiaAmostras(jogo->getOtherUserPoints(), corridaDoAdversario);
    // The player's own run has its own buffer, so both runs can be handed over together.
    copiaAmostras(jogo->getMyPoints(), minhaCorrida);
    const float meuTempo = jogo->getMyTime();
    const float tempoDele = jogo->getOtherTime();
    // 2.
    const int fase = jogo->getLevel();
    const int mundo = jogo->getWorld();
    const Players j = jogadoresDe(*jogo);
    const int minhaMoto = static_cast<int>(jogo->getMyMoto());
    // 3.
    if (recusaNivelNovo(fase, mundo)) return;
    // 4.
    pushGameScreen();
    if (!j.fotoAdversario) askForOpponentPicture(*jogo);
    GameLogic::carregaWatchMultiplayerFase(fase, mundo, minhaCorrida, corridaDoAdversario, meuTempo, tempoDele, j.meuNome,
                                           j.nomeAdversario, minhaMoto, j.motoAdversaria, j.minhaFoto, j.fotoAdversario,
                                           j.minhasVitorias, j.vitoriasAdversario, j.meusComentarios,
                                           j.comentariosAdversario);
}

void MultiplayerFlowManager::askForOpponentPicture(const MultiplayerGame& jogo) {
    const std::string& oponente = jogo.getOtherUser().getUserId();
    // An empty id or a guest has no picture on the social network, so no request is made.
    if (!oponente.empty() && !MultiplayerUtils::isUserIdOfGuest(oponente))
        ZulFacebookManager::getInstance().requestPicturesForUsers({oponente}, this);
}

void MultiplayerFlowManager::handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) {
    const auto jogo = gerenciadorDeJogos().getCurrentGame();
    // The answer may arrive after another match was selected, so its user id must match the
    // current opponent's. An empty picture is ignored.
    if (picture && jogo && jogo->getOtherUser().getUserId() == ForUser) GameLogic::multiplayerOpponentPicture(picture);
}

void MultiplayerFlowManager::finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                                      const std::string* userComments, bool replaceLast) {
    PerformanceManager& medidas = PerformanceManager::sharedPerformanceManager();
    // 1.
    medidas.startMeasure("finishedRaceWithBestTime: converting dataPoints");
    // 2.
    gerenciadorDeJogos().updateAchievementSendSMSorEmailWithFriends(friendsDictionary);
    // 3.
    const int quadros = corrida ? std::min(std::abs(vectorSize), kTamanhoDaCorrida) : 0;
    // The frame count ignores the sign of vectorSize and stops at the buffer size: -300 gives 300
    // frames, 1500 gives 1200, and a null run gives none.
    RacePoints amostras;
    amostras.reserve(static_cast<size_t>(quadros));
    for (int i = 0; i < quadros; ++i) {
        const RaceFrame& f = corrida[i];
        amostras.emplace_back(f.x, f.y, f.vx, f.vy, f.angle, f.flags);
    }
    DeliveredRace entregue;
    entregue.tempo = tempo;
    entregue.moto = moto;
    entregue.corrida.assign(corrida, corrida + quadros);
    ultimaCorrida = std::move(entregue);
    // Raised before the turn is sent, because the callback below captures this number to recognise
    // its own race.
    ++corridasEntregues;
    // 4.
    medidas.finishMeasure("finishedRaceWithBestTime: converting dataPoints", true);
    medidas.startMeasure("finishedRaceWithBestTime: gameLevelManager finishedRace");
    // The samples are moved away here, so amostras must not be read afterwards. The turn has to be
    // recorded by this call before sendFinishedTurn can send it.
    gerenciadorDeJogos().finishedRace(tempo, std::move(amostras), moto,
                         userComments ? std::optional<std::string>(*userComments) : std::nullopt, replaceLast);
    medidas.finishMeasure("finishedRaceWithBestTime: gameLevelManager finishedRace", true);
    // 5. The turn goes to the cloud at once; the result overlay tells what became of it, as long
    //    as it is this race's overlay.
    gerenciadorDeJogos().sendFinishedTurn([this, corrida = corridasEntregues](GameSyncronizer::TurnState estado) {
        // Here corrida is the captured race number, not the frames. If the answer for race 3
        // arrives once race 4 has ended, 3 differs from 4 and it is dropped.
        if (corrida != corridasEntregues) return;
        using TurnState = GameSyncronizer::TurnState;
        // Any state other than Sent or Lost is reported as Kept.
        GameLogic::multiplayerTurnDelivered(estado == TurnState::Sent   ? GameLogic::TurnDelivery::Sent
                                            : estado == TurnState::Lost ? GameLogic::TurnDelivery::Lost
                                                                        : GameLogic::TurnDelivery::Kept);
    });
}

void MultiplayerFlowManager::finishedViewingResults() {
    ++resultadosVistos;
    gerenciadorDeJogos().updateAchievementsWhenFinishedRace();
    gerenciadorDeJogos().finishedViewingResults();
    gerenciadorDeJogos().recoverAllInformationFromCurrentGame(true);
}

void MultiplayerFlowManager::turnNotSaved(const std::string& opponentName) {
    GameLogic::multiplayerTurnNotSaved();
    // Without a name the sentence still reads properly: "Your turn in the game with your opponent
    // could not be saved".
    const std::string outro = opponentName.empty() ? std::string("your opponent") : opponentName;
    // Over the result overlay too: the race is over.
    justShowPopUpWithTitle(kTurnNotSavedTitle,
                           "Your turn in the game with " + outro +
                               " could not be saved on this computer. It is sent while the game runs; if the game "
                               "closes first, it is lost.",
                           true, kOKButton);
}

void MultiplayerFlowManager::finishedShowingRace() {
    ++replaysTerminados;
    gerenciadorDeJogos().updateAchievementsFinishedViewingResults();
    // The match is marked as watched only if one is still selected when the replay ends; the
    // replay is counted either way.
    if (const auto jogo = gerenciadorDeJogos().getCurrentGame()) jogo->sawVideozinho = true;
}
