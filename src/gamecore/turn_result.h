// The win rule of a multiplayer turn: the one rule by which the game tells who won a turn, in
// every place that tells it (the result overlay of a race and of a watched turn, the match's win
// counts that the home list shows, `vantoro match`), on both players' computers.
//
// A turn's times are seconds, negative for a failed run. A match keeps them to the thousandth of
// a second (its cloud item writes them so), and the rule compares them as kept: the computer
// that races a turn holds its own time whole and the other's as kept, the computer that watches
// it holds both as kept, and both decide alike.
// - Two failed runs: nobody wins.
// - A failed run loses to a finished one, whatever the times' sizes.
// - Two finished runs: the shorter time wins; equal times are a win for the player who raced
//   the turn second (against the first one's ghost).
// Depends on nothing but the standard library.
#pragma once
#include <string>

enum class TurnWinner { Nobody, FirstRacer, SecondRacer };

// The winner of a turn raced first in `firstRacerTime`, then in `secondRacerTime`.
TurnWinner turnWinner(float firstRacerTime, float secondRacerTime);

// A turn's time as a match keeps it: its text ("10.917", "-7.250" for a failed run, "0.000" for
// a side that has not raced), and the number read back from that text.
std::string keptTurnTimeText(float time);
float keptTurnTime(float time);
