// MultiplayerGame: a ghost-race match between the player who created it and an opponent, seen
// from the local player's device (isUserCreator). It keeps at most two turns: minorTurn, the
// previous one (the only one until the first turn is complete), and biggerTurn, the current
// one. The rules of the mode live here: the match state (who may act and how), the win rule
// and the turn roll onto a new level.
//
// The "shown turn" is the previous turn while shoudUseMinorTurn() holds, else the current one;
// the readers named My/Other read it for the local player's side or the opponent's.
// No locks: the rules run on the main thread before the synchroniser queues the upload.
// Depends on: GameTurn, User, MultiplayerUtils (pair key, random level), MultiplayerConfiguration
// (poke days), the game core's win rule of a turn (turn_result.h).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/GameTurn.h"
#include "Multiplayer/User.h"

class MultiplayerGame;
using GameList = std::vector<std::shared_ptr<MultiplayerGame>>;

class MultiplayerGame {
public:
    MultiplayerGame(std::string gameId, User creator, User oponnent, std::shared_ptr<GameTurn> minorTurn,
                    std::shared_ptr<GameTurn> biggerTurn, bool isUserCreator, int creatorWins, int oponnentWins,
                    bool isActive, int creatorVersion, int oponnentVersion);

    const std::string& getCurrentUserId() const { return getCurrentUser().getUserId(); }
    // Replaces the local player's user; nothing for no user.
    void setMyUser(const User* user);

    bool shoudUseMinorTurn() const;
    // 0 the local player races next; 1 the opponent races next; 2 the local player first
    // watches the opponent's finish of the previous turn, which he opened; 3 nothing to do.
    int getCurrentState() const;

    // Of the shown turn (0, empty or nothing when there is no such turn).
    int getWorld() const;
    int getLevel() const;
    float getMyTime() const;
    float getOtherTime() const;
    const RacePoints& getOtherUserPoints() const;
    const RacePoints& getMyPoints() const;
    float getMyMoto() const;
    float getOtherMoto() const;
    std::optional<std::string> getMyComments() const;
    std::optional<std::string> getOtherComments() const;
    void setMyComments(const std::optional<std::string>& comment);
    void setOtherComments(const std::optional<std::string>& comment);

    // Records today as this match's poke day.
    void didPoke();
    // The local player's race: the win rule against the shown turn, then the run stored in its
    // turn. With `replaceOldVersion` the player's earlier run is replaced and its result undone.
    void finishedRace(float time, RacePoints points, int moto, const std::optional<std::string>& comments,
                      bool replaceOldVersion);
    // The local player's comment on the turn he raced last.
    void updateComment(const std::optional<std::string>& comment);

    int getMyVersion() const { return isUserCreator ? creatorVersion : oponnentVersion; }
    int getOtherVersion() const { return isUserCreator ? oponnentVersion : creatorVersion; }
    void setMyVersion(int version) { (isUserCreator ? creatorVersion : oponnentVersion) = version; }
    void setOtherVersion(int version) { (isUserCreator ? oponnentVersion : creatorVersion) = version; }

    const User& getOtherUser() const { return isUserCreator ? oponnentUser : creatorUser; }
    const User& getCurrentUser() const { return isUserCreator ? creatorUser : oponnentUser; }
    const std::string& getGameId() const { return gameId; }
    int getMyWins() const { return isUserCreator ? creatorWins : oponnentWins; }
    int getOpponnentWins() const { return isUserCreator ? oponnentWins : creatorWins; }
    // Drawn turns: previous turn number - wins of both - 1, never below 0.
    int getTies() const;
    void increaseMyWins() { ++(isUserCreator ? creatorWins : oponnentWins); }
    void increaseOtherWins() { ++(isUserCreator ? oponnentWins : creatorWins); }
    void decreaseMyWins() { --(isUserCreator ? creatorWins : oponnentWins); }
    void decreaseOtherWins() { --(isUserCreator ? oponnentWins : creatorWins); }

    // The turn roll: once both sides raced the latest turn, it becomes the previous turn and a
    // new current turn opens on a random level, opened by the local player.
    void adjustGameWithGameList(const GameList& gameList, int otherVictories);
    // The opponent may be poked unless this match's poke day is today's day of the month.
    bool canShowPoke() const;
    void setStatus(bool active) { isActive = active; }
    // A guest's move to another account: the user that was `oldUser` becomes `newUser`, the
    // game id is rebuilt from the two players, and the turns' openers follow.
    void convertFromUser(const User& oldUser, const User& newUser);
    bool areBothUsersFromFacebook() const;

    // A new match with copies of both turns, the same users, numbers and flags.
    std::shared_ptr<MultiplayerGame> copy() const;
    // The same with the turns' comments too: a snapshot another thread may read while this
    // match changes.
    std::shared_ptr<MultiplayerGame> copiaInteira() const;

    bool sawVideozinho = false;  // the local player watched the previous turn's finish; memory only
    std::string gameId;
    User creatorUser;
    User oponnentUser;
    std::shared_ptr<GameTurn> minorTurn;   // previous turn
    std::shared_ptr<GameTurn> biggerTurn;  // current turn; none until the first turn is complete
    bool isUserCreator = false;
    int creatorWins = 0;
    int oponnentWins = 0;
    int creatorVersion = 1;
    int oponnentVersion = 0;
    bool isActive = true;

private:
    GameTurn* turnoMostrado() const;
    // The win rule (turn_result.h) for the local player's time `tempo`, raced second, against
    // the opponent's `outro`: +1 or -1 to the winner's counter.
    void aplicaResultado(float tempo, float outro, int sentido);
};
