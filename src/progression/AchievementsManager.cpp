/*
 * Owns the live groups and carries a completion from an achievement to the shop and the banner.
 * hasFinishedAchievement() marks the finished group at once but posts the notice and then the text
 * to the main run loop, so neither runs inside the call that reported the completion.
 * mostrandoBanner_ is true while a banner is up; further texts wait in the queue until
 * finishedShowingAchievement() takes the next. reset() rebuilds the groups from the table's rows.
 */
#include "progression/AchievementsManager.h"

#include <algorithm>

#include "base/SharedHook.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/profile.h"
#include "progression/AchievementTable.h"
#include "progression/ProgressionHook.h"

namespace {

constexpr const char* kDono = "Your achievements file";  // the file, as the player is told of its copy
AchievementsManager* gManager = nullptr;

}  // namespace

AchievementsManager& AchievementsManager::sharedAchievementsManager() {
    if (gManager == nullptr) gManager = new AchievementsManager();
    return *gManager;
}

void AchievementsManager::resetForTests() {
    AchievementsManager& m = sharedAchievementsManager();
    m.grupos_.clear();
    m.achievementsToShow_.clear();
    m.mostrandoBanner_ = false;
    m.completedDelegate_ = nullptr;
}

std::filesystem::path AchievementsManager::filePath() { return platform::Profile::shared().documents() / kNomeDoArquivo; }

std::vector<std::shared_ptr<Achievement>> AchievementsManager::getPendingAchievement(const std::string& achievementId) {
    std::vector<std::shared_ptr<Achievement>> pendentes;
    for (const auto& grupo : grupos_) {
        // Asking can open a group. In a fresh table kAchivMultiplayerWins gives two achievements,
        // the one needing 5 and the counter; the one needing 250 joins once one of its group's
        // three prerequisites is completed.
        if (!grupo->isActive()) continue;
        if (auto a = grupo->getAchievement(achievementId); a && !a->isCompleted()) pendentes.push_back(std::move(a));
    }
    return pendentes;
}

std::shared_ptr<AchievementGroup> AchievementsManager::getAchievementGroup(const std::string& groupId) const {
    for (const auto& grupo : grupos_)
        if (grupo->isEqual(groupId)) return grupo;
    return nullptr;
}

void AchievementsManager::hasFinishedAchievement(Achievement& achievement) {
    platform::RunLoop& loop = platform::RunLoop::main();
    // 1. The group this completion finished, if any, reaches the shop first.
    for (const auto& grupo : grupos_) {
        // hasJustCompleted() also marks the group completed, so a group is not found here twice;
        // the break leaves the groups after it unasked and unmarked.
        if (!grupo->hasJustCompleted()) continue;
        const std::string id = grupo->getGroupId().value_or(std::string());
        // The delegate is read when the operation runs, so one set or cleared in the meantime
        // counts. The captured pointer stays valid because the manager is never destroyed.
        loop.post([this, id] {
            if (completedDelegate_ != nullptr) completedDelegate_->hasCompletedAchievementGroup(id);
        });
        break;
    }
    // 2. Then the banner text.
    loop.post([this, texto = achievement.getDescription()] { showAchievement(texto); });
}

void AchievementsManager::save() {
    // The table is read when the operation runs, so changes made between this call and then are
    // written too.
    platform::RunLoop::main().post([this] { saveNow(); });
}

bool AchievementsManager::saveNow() const {
    platform::Value::Array lista;
    lista.reserve(grupos_.size());
    for (const auto& grupo : grupos_) lista.emplace_back(grupo);
    platform::Value raiz(platform::Value::Dict{{achievement_table::kListKey, platform::Value(std::move(lista))}});
    const platform::Result<std::string> bytes = platform::archiveToBytes(raiz);
    if (bytes && platform::writeKeptFile(filePath(), *bytes, kDono)) return true;
    platform::logf("the achievements could not be written to %s", filePath().c_str());
    return false;
}

// --- The banner queue ---------------------------------------------------------------------------

void AchievementsManager::showAchievement(const std::string& text) {
    if (mostrandoBanner_) {
        achievementsToShow_.push_back(text);
        return;
    }
    showAchievementAnimation(text);
}

bool AchievementsManager::showAchievementAnimation(const std::string& text) {
    // Without multiplayer no banner is shown: the text is dropped (the completion stands).
    if (!readHook<ProgressionHook>()->isMultiplayerModeAvailable()) {
        mostrandoBanner_ = false;
        return false;
    }
    // Set before the call, so that a text arriving during it is queued instead of starting a
    // second banner.
    mostrandoBanner_ = true;
    if (readHook<ProgressionHook>()->showAchievementText(text, this)) return true;
    // No banner is up to report its end, so a flag left true would keep later texts waiting.
    mostrandoBanner_ = false;
    return false;
}

void AchievementsManager::finishedShowingAchievement() {
    // The next waiting text that can be shown; the queue goes on past texts that are dropped.
    while (!achievementsToShow_.empty()) {
        const std::string texto = std::move(achievementsToShow_.front());
        achievementsToShow_.pop_front();
        // The flag stays true on this return: with two texts waiting and the first dropped, the
        // second is shown and the queue is left empty.
        if (showAchievementAnimation(texto)) return;
    }
    mostrandoBanner_ = false;
}

// --- The table and its file ------------------------------------------------------------------------

void AchievementsManager::reset() {
    using achievement_table::AchievementRow;
    using achievement_table::GroupRow;
    grupos_.clear();
    for (const GroupRow& linha : achievement_table::rows()) {
        // With nullopt isEqual() is false for the counters whatever id is asked for, so
        // getAchievementGroup() does not find them.
        auto grupo = std::make_shared<AchievementGroup>(linha.id ? std::optional<std::string>(linha.id) : std::nullopt);
        for (const AchievementRow& c : linha.conquistas) {
            grupo->addAchievement(std::make_shared<Achievement>(false, c.id, c.necessario, 0, this, c.descricao,
                                                                c.segundoTexto ? c.segundoTexto : c.descricao,
                                                                c.mostra));
        }
        grupos_.push_back(std::move(grupo));
    }
    achievement_table::linkPrerequisites(grupos_);
    save();
}
