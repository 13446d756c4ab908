// WriteConflict: what becomes of a queued match write (the item, or its comments) whose turn
// condition failed because the cloud's match is not the one the write was built on. Such a
// write is never simply dropped: the match is read again from the cloud and the player's change
// is laid over it where it fits, then written under a condition on exactly what was read:
//
//   - the player deleted the match: the cloud's match is written back inactive (its turns kept);
//   - a new match over an old, ended one between the same players: the new one replaces it;
//   - the cloud already holds everything the write holds (a write sent again after a crash):
//     nothing more is written;
//   - the write holds everything the cloud holds and more: it is written as it is;
//   - otherwise the other player's turn stays and the player's own runs are raced into the
//     cloud's match when their turn and level are still open for him there, with the comments;
//     what cannot be laid over it is told to the player (`Told`).
//
// A write that loses the race for the cloud again is retried on the newer match, three rounds
// at most. Background queues only.
// Depends on: DynamoGameSessionDao, SerializedClassesHelper, the match records.
#pragma once
#include <memory>
#include <string>

#include "Multiplayer/GenericDynamoRequest.h"
#include "Multiplayer/MultiplayerGame.h"

class WriteConflict {
public:
    static constexpr int kRounds = 3;

    enum class Outcome {
        Written,         // the player's change is in the cloud now
        NothingToWrite,  // the cloud already had it (or there is nothing left to write)
        Told,            // the cloud's match stays; the player's change could not be kept
        NoNetwork,       // no network: the write stays queued as it is
        Error,           // any other failure: counts as a failed attempt
    };
    struct Result {
        Outcome desfecho = Outcome::Error;
        std::shared_ptr<MultiplayerGame> jogo;  // the match as the cloud now holds it, for the player
    };

    // `request` is an action-0 write (the match item) or an action-5 write (its comments) of
    // `userId` whose condition failed.
    static Result resolve(const GenericDynamoRequest& request, const std::string& userId);

    // Whether every run of `a` is in `b` as well (turns `b` has already left behind count as
    // held), on the same levels.
    static bool containedIn(const MultiplayerGame& a, const MultiplayerGame& b);
    // Lays the runs of `userId` in `pendente` that `jogo` lacks over `jogo`, racing each into
    // its turn when that turn is the one `userId` races next there on the same level. False when
    // a run could not be laid over it; `mudou` tells whether anything was.
    static bool reapply(const MultiplayerGame& pendente, MultiplayerGame& jogo, bool& mudou);
};
