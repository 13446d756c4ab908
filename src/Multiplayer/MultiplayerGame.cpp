/*
 * Applies the rules of a two-player match over its previous and current turns, from the local
 * player's side. The states of both turns decide which one is shown, and the My/Other accessors go
 * through that choice. finishedRace scores a run against the opponent's and stores it in a turn;
 * adjustGameWithGameList opens the next turn once the latest holds both runs. Win counters, users
 * and turns are plain shared state, so scoring has to come before storing.
 */
#include "Multiplayer/MultiplayerGame.h"

#include <algorithm>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "gamecore/turn_result.h"

namespace {
// Gives the getters that return a reference something lasting to refer to when there is no shown
// turn.
const RacePoints kSemCorrida;

// The state of a turn that may be missing: a missing turn answers 0.
int estadoDe(const GameTurn* turno, bool creator, const std::string& userId, bool saw, bool minor) {
    // 0 is also the state "the local player races next", so callers test biggerTurn for null
    // before they ask for its state.
    return turno ? turno->getCurrentState(creator, userId, saw, minor) : 0;
}
}  // namespace

// The turns are shared with the caller, not copied; copy() and copiaInteira() make their own.
MultiplayerGame::MultiplayerGame(std::string gameId, User creator, User oponnent, std::shared_ptr<GameTurn> minorTurn,
                                 std::shared_ptr<GameTurn> biggerTurn, bool isUserCreator, int creatorWins,
                                 int oponnentWins, bool isActive, int creatorVersion, int oponnentVersion)
    : gameId(std::move(gameId)),
      creatorUser(std::move(creator)),
      oponnentUser(std::move(oponnent)),
      minorTurn(std::move(minorTurn)),
      biggerTurn(std::move(biggerTurn)),
      isUserCreator(isUserCreator),
      creatorWins(creatorWins),
      oponnentWins(oponnentWins),
      creatorVersion(creatorVersion),
      oponnentVersion(oponnentVersion),
      isActive(isActive) {}

// Changes the user alone: gameId and the turns keep what they had, and convertFromUser is the
// method that moves those too.
void MultiplayerGame::setMyUser(const User* user) {
    if (!user) return;
    (isUserCreator ? creatorUser : oponnentUser) = *user;
}

bool MultiplayerGame::shoudUseMinorTurn() const {
    if (!biggerTurn) return true;
    const int anterior = estadoDe(minorTurn.get(), isUserCreator, getCurrentUserId(), sawVideozinho, true);
    const int atual = estadoDe(biggerTurn.get(), isUserCreator, getCurrentUserId(), sawVideozinho, false);
    // The previous turn stays shown until it is settled (3), and only while the current one waits
    // at 0. Previous 2 and current 0 show the previous turn; previous 3 and current 0 show the
    // current one.
    return anterior != 3 && atual == 0;
}

int MultiplayerGame::getCurrentState() const {
    const int anterior = estadoDe(minorTurn.get(), isUserCreator, getCurrentUserId(), sawVideozinho, true);
    // A lone turn has no current turn to go on to, so 2 (watch first) is reported as 3.
    if (!biggerTurn) return anterior == 2 ? 3 : anterior;
    const int atual = estadoDe(biggerTurn.get(), isUserCreator, getCurrentUserId(), sawVideozinho, false);
    // The same test as in shoudUseMinorTurn, so the state and the shown turn agree; change both
    // together. Previous 2 with current 0 gives 2, previous 3 with current 0 gives 0, previous 2
    // with current 1 gives 1.
    return atual == 0 && anterior != 3 ? anterior : atual;
}

// Null when the chosen turn is missing. The match keeps ownership, and adjustGameWithGameList may
// replace the turns, so the pointer is for immediate use.
GameTurn* MultiplayerGame::turnoMostrado() const { return shoudUseMinorTurn() ? minorTurn.get() : biggerTurn.get(); }

int MultiplayerGame::getWorld() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getWorld() : 0;
}

int MultiplayerGame::getLevel() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getLevel() : 0;
}

float MultiplayerGame::getMyTime() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getMyTime(isUserCreator) : 0.0f;
}

float MultiplayerGame::getOtherTime() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getOtherTime(isUserCreator) : 0.0f;
}

// Empty when there is no shown turn or the opponent has no run in it; finishedRace takes empty to
// mean that there is nothing to score yet.
const RacePoints& MultiplayerGame::getOtherUserPoints() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getOtherUserPoints(isUserCreator) : kSemCorrida;
}

const RacePoints& MultiplayerGame::getMyPoints() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getMyPoints(isUserCreator) : kSemCorrida;
}

float MultiplayerGame::getMyMoto() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getMyMoto(isUserCreator) : 0.0f;
}

float MultiplayerGame::getOtherMoto() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getOtherMoto(isUserCreator) : 0.0f;
}

std::optional<std::string> MultiplayerGame::getMyComments() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getMyComments(isUserCreator) : std::nullopt;
}

std::optional<std::string> MultiplayerGame::getOtherComments() const {
    const GameTurn* t = turnoMostrado();
    return t ? t->getOtherComments(isUserCreator) : std::nullopt;
}

// Writes to the shown turn, which can differ from the turn updateComment picks by looking for the
// player's own run.
void MultiplayerGame::setMyComments(const std::optional<std::string>& comment) {
    if (GameTurn* t = turnoMostrado()) t->setMyComments(isUserCreator, comment);
}

void MultiplayerGame::setOtherComments(const std::optional<std::string>& comment) {
    if (GameTurn* t = turnoMostrado()) t->setOtherComments(isUserCreator, comment);
}

void MultiplayerGame::didPoke() { MultiplayerConfiguration::sharedMultiplayerConfiguration().setPokeDay(gameId); }

// The game's win rule (turn_result.h): the local player's race completes the turn, raced second
// against the opponent's run, so equal times are his. `sentido` -1 undoes.
void MultiplayerGame::aplicaResultado(float tempo, float outro, int sentido) {
    // The opponent goes first in the argument list because he raced first; swapped, equal times
    // would count for him. An undo needs the same two times that were scored, or it takes the win
    // from the wrong counter.
    switch (turnWinner(outro, tempo)) {
        case TurnWinner::Nobody: break;
        case TurnWinner::SecondRacer: sentido > 0 ? increaseMyWins() : decreaseMyWins(); break;
        case TurnWinner::FirstRacer: sentido > 0 ? increaseOtherWins() : decreaseOtherWins(); break;
    }
}

void MultiplayerGame::finishedRace(float time, RacePoints points, int moto, const std::optional<std::string>& comments,
                                   bool replaceOldVersion) {
    // Racing also records the poke day, so canShowPoke answers false for the rest of the day.
    didPoke();
    setMyVersion(1);
    if (!replaceOldVersion) {
        // Scored before the run is stored: storing changes the turn's state, and with it which
        // turn getOtherTime reads.
        if (!getOtherUserPoints().empty()) aplicaResultado(time, getOtherTime(), +1);
        // With both turns present, the run goes to the previous one while the player has no run
        // there, else to the current one.
        GameTurn* alvo = !biggerTurn || !minorTurn || minorTurn->getMyPoints(isUserCreator).empty()
                             ? minorTurn.get()
                             : biggerTurn.get();
        if (alvo) alvo->finishedRace(time, moto, std::move(points), isUserCreator, comments);
        return;
    }
    // Replacing the player's own run: the turn that holds it, its old result undone.
    GameTurn* alvo = nullptr;
    if (biggerTurn && !biggerTurn->getMyPoints(isUserCreator).empty()) {
        alvo = biggerTurn.get();
    } else if (minorTurn && (biggerTurn || !minorTurn->getMyPoints(isUserCreator).empty())) {
        alvo = minorTurn.get();
    }
    if (!alvo) return;
    // Read from the chosen turn itself, since the shown turn may be the other one.
    const float outro = alvo->getOtherTime(isUserCreator);
    // Must precede the store below, which overwrites the old time. If the old run lost and the new
    // one wins, wins of 1 to 3 become 1 to 2 here and 2 to 2 after the next line.
    aplicaResultado(alvo->getMyTime(isUserCreator), outro, -1);
    aplicaResultado(time, outro, +1);
    alvo->finishedRace(time, moto, std::move(points), isUserCreator, comments);
}

void MultiplayerGame::updateComment(const std::optional<std::string>& comment) {
    if (!minorTurn) return;
    // The current turn counts only once the player's own run is in it; before that his last race
    // is in the previous turn.
    GameTurn* alvo =
        biggerTurn && !biggerTurn->getMyPoints(isUserCreator).empty() ? biggerTurn.get() : minorTurn.get();
    isUserCreator ? alvo->setCreatorComments(comment) : alvo->setOponnentComments(comment);
}

// The turns both players have raced that nobody won. A turn counts as raced once both runs are
// in it; until then only the turns before it do.
int MultiplayerGame::getTies() const {
    int corridos = 0;
    for (const GameTurn* t : {minorTurn.get(), biggerTurn.get()}) {
        if (!t) continue;
        const bool ambos = !t->creatorPoints.empty() && !t->oponnentPoints.empty();
        // Turn numbers serve as counts, which holds while each new turn is numbered one above the
        // last. With turn 4 complete and turn 5 half raced, both give 4; with wins of 2 and 1 that
        // leaves 1 tie.
        corridos = std::max(corridos, ambos ? t->turn : t->turn - 1);
    }
    const int empates = corridos - creatorWins - oponnentWins;
    return empates < 0 ? 0 : empates;
}

void MultiplayerGame::adjustGameWithGameList(const GameList& gameList, int otherVictories) {
    const GameTurn* ultimo = biggerTurn ? biggerTurn.get() : minorTurn.get();
    // No new turn opens while either run of the latest one is missing.
    if (!ultimo || ultimo->creatorPoints.empty() || ultimo->oponnentPoints.empty()) return;
    int fase = 1, mundo = 1;
    // Asked before the turns move, so it is handed the match with the finished turn still the
    // latest.
    MultiplayerUtils::randomLevel(fase, mundo, gameList, otherVictories, getCurrentUserId(),
                                  getOtherUser().getUserId(), this);
    // Turns 3 and 4 become 4 and 5, and this match lets go of turn 3. On the first roll the only
    // turn is already in minorTurn, so turn 1 stays and turn 2 opens.
    if (biggerTurn) minorTurn = biggerTurn;
    biggerTurn = std::make_shared<GameTurn>(minorTurn->turn + 1, fase, mundo, 0.0f, 0.0f, getCurrentUserId(), 0, 0);
}

bool MultiplayerGame::canShowPoke() const {
    const auto& configuracao = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    return configuracao.getLastPokeDay(gameId) != configuracao.getCurrentDay();
}

void MultiplayerGame::convertFromUser(const User& oldUser, const User& newUser) {
    // oldUser must be one of the two players: any id other than the creator's replaces the
    // opponent.
    if (creatorUser.getUserId() == oldUser.getUserId()) {
        creatorUser = newUser;
    } else {
        oponnentUser = newUser;
    }
    // Built after the user is replaced, because the key comes from both current ids.
    gameId = MultiplayerUtils::getTableItemKey(creatorUser.getUserId(), oponnentUser.getUserId());
    if (minorTurn) minorTurn->convertFromUser(oldUser, newUser);
    if (biggerTurn) biggerTurn->convertFromUser(oldUser, newUser);
}

bool MultiplayerGame::areBothUsersFromFacebook() const {
    // A leading 'b' marks an id as not from Facebook; an empty id passes as one that is.
    return !creatorUser.getUserId().starts_with('b') && !oponnentUser.getUserId().starts_with('b');
}

std::shared_ptr<MultiplayerGame> MultiplayerGame::copy() const {
    auto copia = std::make_shared<MultiplayerGame>(
        gameId, creatorUser, oponnentUser, minorTurn ? std::make_shared<GameTurn>(minorTurn->copy()) : nullptr,
        biggerTurn ? std::make_shared<GameTurn>(biggerTurn->copy()) : nullptr, isUserCreator, creatorWins,
        oponnentWins, isActive, creatorVersion, oponnentVersion);
    // The constructor has no parameter for this flag, so it is carried over by hand.
    copia->sawVideozinho = sawVideozinho;
    return copia;
}

std::shared_ptr<MultiplayerGame> MultiplayerGame::copiaInteira() const {
    // This copies the turn pointers, so both matches share their turns until the next two lines
    // give the copy its own.
    auto copia = std::make_shared<MultiplayerGame>(*this);
    if (minorTurn) copia->minorTurn = std::make_shared<GameTurn>(*minorTurn);
    if (biggerTurn) copia->biggerTurn = std::make_shared<GameTurn>(*biggerTurn);
    return copia;
}
