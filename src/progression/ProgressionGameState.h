// ProgressionGameState: what progression, and the libraries above it that do not know the
// application delegate, reach of the running game: the progress record, the shop (its state and
// purchases), the save of the progress file, whether multiplayer can be entered and the game's
// standard events.
// The application delegate sets it when it is made. Unset (or a field left empty), it answers
// as a delegate just made would: no record, no shop (read as nothing bought), nothing saved,
// multiplayer unavailable, no event sent.
// Main thread only.
// Depends on: Shop.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "progression/Shop.h"

class Records;

struct ProgressionGameState {
    std::function<Records*()> recordsJogo;                  // the delegate's recordsJogo
    std::function<Shop*()> controladorLoja;                 // the delegate's shop
    std::function<bool()> saveRecords;                      // the delegate's saveRecords
    std::function<bool()> isMultiplayerModeAvailable;       // MultiplayerUtils's
    std::function<void(const std::string&)> eventoFlurryE;  // GameLogic's, with the level's parameters

    static void set(ProgressionGameState state);
    static std::shared_ptr<const ProgressionGameState> current();

    // The fields' answers, the unset ones included.
    static Records* records();
    static Shop* shop();
    static bool save();
    static bool multiplayerAvailable();
    static void event(const std::string& name);
};
