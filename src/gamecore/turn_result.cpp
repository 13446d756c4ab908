// The win rule of a multiplayer turn (see turn_result.h).
#include "gamecore/turn_result.h"

#include <cstdio>
#include <cstdlib>

std::string keptTurnTimeText(float time) {
    // The longest finite float prints 39 digits before the point, so 64 bytes hold it with its
    // sign and three decimals.
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(time));
    return text;
}

float keptTurnTime(float time) { return std::strtof(keptTurnTimeText(time).c_str(), nullptr); }

TurnWinner turnWinner(float firstRacerTime, float secondRacerTime) {
    // Rounding comes first: 10.9174 and 10.9171 both become 10.917, a tie, whichever was shorter.
    const float first = keptTurnTime(firstRacerTime);
    const float second = keptTurnTime(secondRacerTime);
    if (first < 0.0f && second < 0.0f) return TurnWinner::Nobody;
    if (first < 0.0f) return TurnWinner::SecondRacer;
    if (second < 0.0f) return TurnWinner::FirstRacer;
    return second <= first ? TurnWinner::SecondRacer : TurnWinner::FirstRacer;
}
