// GameTurn: one turn of a match, one level that both players race. The creator and oponnent
// fields always belong to the match's creator and opponent, whoever opened the turn; the player
// who opened it (and races it first) is turnCreatorId. A side has raced the turn when its run
// is not empty; the times alone never say so.
//
// Operations that take `creator` take whether the local player is the match's creator, and
// pick the local player's side (My) or the other side (Other) by it.
#pragma once
#include <optional>
#include <string>

#include "Multiplayer/DataPoints.h"

class User;

class GameTurn {
public:
    GameTurn(int turn, int fase, int mundo, float creatorTime, float oponnentTime, std::string turnCreatorId,
             int creatorMoto, int oponnentMoto);

    // The turn's state for the local player: 0 the local player races next, 1 the opponent
    // races next, 2 the local player watches the opponent's finish of a turn he opened, 3
    // nothing to do. `minorTurn` says whether this is the match's previous turn.
    int getCurrentState(bool creator, const std::string& userId, bool saw, bool minorTurn) const;

    int getLevel() const { return fase; }
    int getWorld() const { return mundo; }

    // Stores the time, penguin and run of one side; no comment keeps the old one.
    void finishedRace(float time, int moto, RacePoints points, bool creator, const std::optional<std::string>& comments);

    float getMyTime(bool creator) const { return creator ? creatorTime : oponnentTime; }
    float getOtherTime(bool creator) const { return creator ? oponnentTime : creatorTime; }
    float getMyMoto(bool creator) const { return static_cast<float>(creator ? creatorMoto : oponnentMoto); }
    float getOtherMoto(bool creator) const { return static_cast<float>(creator ? oponnentMoto : creatorMoto); }
    const RacePoints& getMyPoints(bool creator) const { return creator ? creatorPoints : oponnentPoints; }
    const RacePoints& getOtherUserPoints(bool creator) const { return creator ? oponnentPoints : creatorPoints; }
    const std::optional<std::string>& getMyComments(bool creator) const {
        return creator ? creatorComments : oponnentComments;
    }
    const std::optional<std::string>& getOtherComments(bool creator) const {
        return creator ? oponnentComments : creatorComments;
    }
    void setMyComments(bool creator, const std::optional<std::string>& comment);
    void setOtherComments(bool creator, const std::optional<std::string>& comment);

    // No value leaves the old one.
    void setCreatorComments(const std::optional<std::string>& comment);
    void setOponnentComments(const std::optional<std::string>& comment);
    void setCreatorPoints(std::optional<RacePoints> points);
    void setOponnentPoints(std::optional<RacePoints> points);

    // The turn's opener becomes `newUser` when it was `oldUser` (a guest's move to Facebook).
    void convertFromUser(const User& oldUser, const User& newUser);

    // The same numbers, opener and runs, without the comments.
    GameTurn copy() const;

    int turn = 1;
    float creatorTime = 0.0f;    // seconds; 0 before racing, negative for a failed race
    float oponnentTime = 0.0f;
    int creatorMoto = 0;         // PenguinType raced with
    int oponnentMoto = 0;
    RacePoints creatorPoints;
    RacePoints oponnentPoints;
    std::optional<std::string> creatorComments;
    std::optional<std::string> oponnentComments;
    std::string turnCreatorId;
    int fase = 1;   // level within the world, 1 to 8
    int mundo = 1;  // world
};
