/*
 * Keeps both sides' results of one turn and works out from them whose move it is. Results are
 * stored by match role, creator or opponent, and the `creator` flag maps them to the local
 * player's view. Setters given no value leave the old one, so a partial update does not erase a
 * run or comment.
 */
#include "Multiplayer/GameTurn.h"

#include "Multiplayer/User.h"

GameTurn::GameTurn(int turn, int fase, int mundo, float creatorTime, float oponnentTime, std::string turnCreatorId,
                   int creatorMoto, int oponnentMoto)
    : turn(turn),
      creatorTime(creatorTime),
      oponnentTime(oponnentTime),
      creatorMoto(creatorMoto),
      oponnentMoto(oponnentMoto),
      turnCreatorId(std::move(turnCreatorId)),
      fase(fase),
      mundo(mundo) {}

// In the current turn, before any run, the opener gets 0 and the other player 1; once the opener
// has raced these swap. In the previous turn with neither run present, the match's creator gets 0
// and the opponent 1, whoever opened it.
int GameTurn::getCurrentState(bool creator, const std::string& userId, bool saw, bool minorTurn) const {
    const bool correuEu = !getMyPoints(creator).empty();
    const bool correuOutro = !getOtherUserPoints(creator).empty();
    const bool abertoPorMim = userId == turnCreatorId;
    if (minorTurn) {
        if (correuEu && correuOutro) return abertoPorMim && !saw ? 2 : 3;
        if (creator) return correuEu ? 1 : 0;
        return !correuEu && correuOutro ? 0 : 1;
    }
    if (correuEu) return 1;
    if (correuOutro) return 0;
    return abertoPorMim ? 0 : 1;
}

// The run replaces the old one even when empty, since it arrives at the setter as a present value.
void GameTurn::finishedRace(float time, int moto, RacePoints points, bool creator,
                            const std::optional<std::string>& comments) {
    if (creator) {
        creatorTime = time;
        creatorMoto = moto;
        setCreatorPoints(std::move(points));
        setCreatorComments(comments);
    } else {
        oponnentTime = time;
        oponnentMoto = moto;
        setOponnentPoints(std::move(points));
        setOponnentComments(comments);
    }
}

void GameTurn::setMyComments(bool creator, const std::optional<std::string>& comment) {
    creator ? setCreatorComments(comment) : setOponnentComments(comment);
}

void GameTurn::setOtherComments(bool creator, const std::optional<std::string>& comment) {
    creator ? setOponnentComments(comment) : setCreatorComments(comment);
}

void GameTurn::setCreatorComments(const std::optional<std::string>& comment) {
    if (comment) creatorComments = comment;
}

void GameTurn::setOponnentComments(const std::optional<std::string>& comment) {
    if (comment) oponnentComments = comment;
}

// A present but empty run clears the side, which getCurrentState then takes as not raced.
void GameTurn::setCreatorPoints(std::optional<RacePoints> points) {
    if (points) creatorPoints = std::move(*points);
}

void GameTurn::setOponnentPoints(std::optional<RacePoints> points) {
    if (points) oponnentPoints = std::move(*points);
}

// Only the opener is held by user id; times and runs belong to a role and need no change.
void GameTurn::convertFromUser(const User& oldUser, const User& newUser) {
    if (turnCreatorId == oldUser.getUserId()) turnCreatorId = newUser.getUserId();
}

// The constructor takes no runs; without these two assignments the copy would count as not raced.
GameTurn GameTurn::copy() const {
    GameTurn c(turn, fase, mundo, creatorTime, oponnentTime, turnCreatorId, creatorMoto, oponnentMoto);
    c.creatorPoints = creatorPoints;
    c.oponnentPoints = oponnentPoints;
    return c;
}
