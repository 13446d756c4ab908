// GameProgress: the run's progress as the game's libraries reach it: the progress record and the
// shop (the application delegate's recordsJogo and controladorLoja, handed over as it makes
// them), the player's music, sound and graphics settings, and the save of the progress file.
//
// The delegate owns the record and the shop and sets these pointers; until it has (and once it is
// gone) there is no record and no shop, and nothing is saved. A new delegate starts from a new
// GameProgress: music and sound on, plain graphics, nothing failed.
// Main thread only.
// Depends on: Shop, ProgressFile, platform ui (alerts), storage (profile) and logs.
#pragma once
#include <string>

#include "progression/GameSettings.h"
#include "progression/Shop.h"

class Records;

class GameProgress {
public:
    // The run's; made on first use and never destroyed.
    static GameProgress& shared();

    Records* records = nullptr;  // null until the progress is loaded
    Shop* shop = nullptr;
    GameSettings settings;
    // A headless command's run (race, shot): the progress is loaded and saved as the game does,
    // but no play session, reminder or push registration starts and the daily streak is not
    // checked, so what the profile keeps about calendar days stays as the player's games left it.
    bool headlessRun = false;
    int saves = 0;              // progress files written this run
    int failedSaves = 0;        // saves that could not be written this run
    bool toldSavesFail = false;  // the player heard this run that nothing can be saved

    // Writes [progress array, playMusic, playSoundFX] to the progress file now, atomically.
    // Nothing is written before the progress is loaded. A failed write is logged (the first of
    // a run also on standard error) and counted; in a window the player hears of it once a run.
    // True when the progress file was written.
    bool save();

    // What the player reads when the profile takes no saves.
    static std::string saveFailureMessage();
};
