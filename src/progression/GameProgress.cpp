/*
 * Hands out the run's one GameProgress and saves its record and sound switches through
 * ProgressFile. Each save ends in one of three ways: refused while there is no record, counted in
 * saves, or counted in failedSaves and logged.
 */
#include "progression/GameProgress.h"

#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/storage/profile.h"
#include "platform/ui/alert.h"
#include "progression/ProgressFile.h"

GameProgress& GameProgress::shared() {
    static auto* progress = new GameProgress();
    return *progress;
}

bool GameProgress::save() {
    if (records == nullptr) return false;
    const std::filesystem::path arquivo = ProgressFile::filePath();
    if (ProgressFile::saveRecords(*records, settings.playMusic, settings.playSoundFX, arquivo)) {
        ++saves;
        return true;
    }
    const std::string linha = "the progress could not be saved: " + arquivo.string() + " cannot be written";
    // The player hears of the first (a headless command says so in its own words); the log keeps
    // every one.
    if (failedSaves++ == 0 && !headlessRun) platform::logError(linha);
    else platform::logLine(linha);
    if (!headlessRun && !toldSavesFail) {
        // Set before the alert is shown, so no later failure in this run raises another.
        toldSavesFail = true;
        platform::Alert::make("Progress not saved", saveFailureMessage(), nullptr, "OK")->show();
    }
    return false;
}

std::string GameProgress::saveFailureMessage() {
    return "The game cannot save in its folder " + platform::Profile::shared().root().string() +
           " (the disk may be full, or the folder read-only): what you do now will not be kept.";
}
