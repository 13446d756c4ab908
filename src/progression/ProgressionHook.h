// ProgressionHook: what progression, and the libraries above it that do not know
// multiplayer, reach of the game above them: whether multiplayer can be entered and the game's
// standard events. The run's record, shop and progress file are GameProgress's.
// The application delegate sets it when it is made. Unset (or a field left empty), it answers
// as a delegate just made would: multiplayer unavailable, no event sent.
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

struct ProgressionHook {
    std::function<bool()> isMultiplayerModeAvailable;       // MultiplayerUtils's
    std::function<void(const std::string&)> eventoFlurryE;  // GameLogic's, with the level's parameters

    // The fields' answers, the unset ones included.
    static bool multiplayerAvailable();
    static void event(const std::string& name);
};
