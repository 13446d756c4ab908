#include "progression/AchievementsManager.h"

#include <algorithm>
#include <mutex>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/profile.h"
#include "progression/UnreadableFile.h"
#include "progression/ProgressionHook.h"

namespace {

constexpr const char* kChaveDaLista = "allAchievementsGroups";
constexpr const char* kDono = "Your achievements file";  // the file, as the player is told of its copy
constexpr int kContador = 999999;  // never reached: the counter groups never complete

AchievementsManager* gManager = nullptr;

void registraClasses() {
    static std::once_flag feito;
    std::call_once(feito, [] {
        platform::registerArchivableClass("Achievement", [](platform::ArchiveDecoder& d) { return Achievement::decode(d); });
        platform::registerArchivableClass("AchievementGroup",
                                          [](platform::ArchiveDecoder& d) { return AchievementGroup::decode(d); });
    });
}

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
        if (!grupo->hasJustCompleted()) continue;
        const std::string id = grupo->getGroupId().value_or(std::string());
        loop.post([this, id] {
            if (completedDelegate_ != nullptr) completedDelegate_->hasCompletedAchievementGroup(id);
        });
        break;
    }
    // 2. Then the banner text.
    loop.post([this, texto = achievement.getDescription()] { showAchievement(texto); });
}

void AchievementsManager::save() {
    platform::RunLoop::main().post([this] { saveNow(); });
}

bool AchievementsManager::saveNow() const {
    platform::Value::Array lista;
    lista.reserve(grupos_.size());
    for (const auto& grupo : grupos_) lista.emplace_back(grupo);
    platform::Value raiz(platform::Value::Dict{{kChaveDaLista, platform::Value(std::move(lista))}});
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
    if (!ProgressionHook::multiplayerAvailable()) {
        mostrandoBanner_ = false;
        return false;
    }
    mostrandoBanner_ = true;
    if (ProgressionHook::achievementBanner(text, this)) return true;
    mostrandoBanner_ = false;
    return false;
}

void AchievementsManager::finishedShowingAchievement() {
    // The next waiting text that can be shown; the queue goes on past texts that are dropped.
    while (!achievementsToShow_.empty()) {
        const std::string texto = std::move(achievementsToShow_.front());
        achievementsToShow_.pop_front();
        if (showAchievementAnimation(texto)) return;
    }
    mostrandoBanner_ = false;
}

// --- The table and its file ------------------------------------------------------------------------

namespace {

// The table: twelve groups in table order, their achievements, and their prerequisites by row
// number (1 to 12) in the order they are added.
struct AchievementRow {
    const char* id;
    int necessario;
    const char* descricao;
    const char* segundoTexto = nullptr;  // the description when null
    bool mostra = true;                  // a banner and the group check on completion
};
struct GroupRow {
    const char* id;  // null for the counters
    std::vector<AchievementRow> conquistas;
    std::vector<int> requisitos;
};

const std::vector<GroupRow>& tabela() {
    static const auto* linhas = new std::vector<GroupRow>{
        {"kAchivGroupRetroBike",
         {{"kAchivMultiplayerWins", 5, "Win %d games on multiplayer.", "Has %d wins of %d necessary"},
          {"kAchivLikeKivoraPage", 1, "Like Kivora Page"}},
         {8}},
        {"kAchivGroupNinjaBike",
         {{"kAchivMultiplayerWins", 250, "Win %d games on multiplayer.", "Has %d wins of %d necessary"}},
         {5, 8, 1}},
        {"kAchivGroupPoliceBike", {{"kAchivNumberOfFacebookFriends", 5, "Play with %d FB friends"}}, {9, 2, 5, 8, 1}},
        {"kAchivGroupGhostBike",
         {{"kAchivNumberOfFacebookFriends", 20, "Play with %d FB friends"}},
         {7, 6, 3, 9, 2, 5, 8, 1}},
        {"kAchivGroupBronzeBike",
         {{"kAchivGet24StarsInDesert", 24, "Get %d stars in Antarctic"},
          {"kAchivGet24StarsInArctic", 24, "Get %d stars in Sahara"},
          {"kAchivGet24StarsInDunes", 24, "Get %d stars in Brazil"},
          {"kAchivWinConsecutiveGames", 3, "Win %d consecutive races."}},
         {8, 1}},
        {"kAchivGroupSilverBike",
         {{"kAchivGet24StarsInHills", 24, "Get %d stars in Rainbow"},
          {"kAchivGet24StarsInBeach", 24, "Get %d stars in Hawaii"},
          {"kAchivWinConsecutiveGames", 7, "Win %d consecutive races."},
          {"kAchivBeatBronzeBike", 1, "Beat an Quiffo Dozivuz."}},
         {3, 9, 2, 5, 8, 1}},
        {"kAchivGroupBeatOthersBike",
         {{"kAchivBeatNinjaBike", 1, "Beat a Zombie Dozivuz"},
          {"kAchivBeatGhostBike", 1, "Beat a Space Dozivuz"},
          {"kAchivBeatCopBike", 1, "Beat a Viking Dozivuz"},
          {"kAchivBeatSuperBike", 1, "Beat a Super Dozivuz"}},
         {6, 3, 9, 2, 5, 8, 1}},
        {"kAchivGroupEasyBike", {{"kAchivGetStars", 12, "Get %d stars"}}, {}},
        {"kAchivGroupCreateGameBike",
         {{"kAchivCreateGameWithFacebook", 1, "Create a game with a FB friend"},
          {"kAchivCreateRandomGame", 1, "Create a game with a random user"},
          {"kAchivCreateGameWithSMS", 1, "Create a game sending a SMS"},
          {"kAchivCreateGameWithEmail", 1, "Create a game sending an Email"}},
         {2, 5, 8, 1}},
        {nullptr, {{"kAchivMultiplayerWins", kContador, "Multiplayer Wins", nullptr, false}}, {}},
        {nullptr, {{"kAchivNumberOfFacebookFriends", kContador, "Facebook Friends", nullptr, false}}, {}},
        {nullptr, {{"kAchivWinConsecutiveGames", kContador, "Consecutive Wins", nullptr, false}}, {}},
    };
    return *linhas;
}

}  // namespace

void AchievementsManager::reset() {
    grupos_.clear();
    for (const GroupRow& linha : tabela()) {
        auto grupo = std::make_shared<AchievementGroup>(linha.id ? std::optional<std::string>(linha.id) : std::nullopt);
        for (const AchievementRow& c : linha.conquistas) {
            grupo->addAchievement(std::make_shared<Achievement>(false, c.id, c.necessario, 0, this, c.descricao,
                                                                c.segundoTexto ? c.segundoTexto : c.descricao,
                                                                c.mostra));
        }
        grupos_.push_back(std::move(grupo));
    }
    for (size_t i = 0; i < grupos_.size(); ++i)
        for (int requisito : tabela()[i].requisitos) grupos_[i]->addDependency(grupos_[requisito - 1]);
    save();
}

namespace {
// A group as the game wrote it before the like button existed: its wins alone. The load gives it
// the like button's achievement.
bool beforeTheLikeButton(const AchievementGroup& group) {
    return group.isEqual("kAchivGroupRetroBike") && group.achievementsList().size() == 1;
}

// The groups read, against the table: whole when each holds its row's achievements in order and
// no field was missing. A field missing (which takes its default) or a group from before the like
// button is an older game's file; other achievements than the row's no version writes.
platform::KeptFileShape shapeAgainstTable(const std::vector<std::shared_ptr<AchievementGroup>>& groups, bool fieldsMissing) {
    platform::KeptFileShape shape = fieldsMissing ? platform::KeptFileShape::older : platform::KeptFileShape::whole;
    for (size_t i = 0; i < groups.size(); ++i) {
        const auto& achievements = groups[i]->achievementsList();
        const auto& row = tabela()[i].conquistas;
        const bool asTheRow = std::equal(achievements.begin(), achievements.end(), row.begin(), row.end(),
                                         [](const auto& a, const AchievementRow& r) { return a->achievementId() == r.id; });
        if (asTheRow) continue;
        if (!beforeTheLikeButton(*groups[i])) return platform::KeptFileShape::damaged;
        shape = platform::KeptFileShape::older;
    }
    return shape;
}
}  // namespace

void AchievementsManager::load() {
    registraClasses();
    const std::filesystem::path file = filePath();
    // A file that cannot be read, or whose list is not the table's groups in the table's order
    // (none, fewer, anything but groups: no file the game wrote), goes aside, and the copy of the
    // last good save is read instead, as it is when the file has gone. So does a file that is not
    // the table whole beside its copy; without one, an older game's file is brought up to date,
    // and one holding other achievements than the table's is loaded as it was.
    std::vector<std::shared_ptr<AchievementGroup>> groups;
    auto readAt = [&](const std::filesystem::path& path) {
        groups.clear();
        bool fieldsMissing = false;
        platform::Result<platform::Value> root = platform::unarchiveFile(path, &fieldsMissing);
        const platform::Value* list = root && root->isDict() ? &(*root)[kChaveDaLista] : nullptr;
        if (list == nullptr || !list->isArray() || list->asArray().size() != tabela().size())
            return platform::KeptFileShape::unreadable;
        for (const platform::Value& item : list->asArray()) {
            auto g = item.objectAs<AchievementGroup>();
            const char* id = tabela()[groups.size()].id;
            if (!g || g->getGroupId() != (id ? std::optional<std::string>(id) : std::nullopt)) {
                groups.clear();
                return platform::KeptFileShape::unreadable;
            }
            groups.push_back(std::move(g));
        }
        return shapeAgainstTable(groups, fieldsMissing);
    };
    const platform::KeptFileRead kept = platform::readKeptFile(file, readAt, [](const std::filesystem::path& path) {
        return poeArquivoIlegivelDeLado(path, "the achievements file");
    });
    platform::reportKeptFileDamage(kept, {"Your achievements were damaged", "Your achievements were missing",
                                          "what you had achieved by your last save",
                                          kept.source == platform::KeptFileSource::asItWas
                                              ? "what could be read of them is kept"
                                              : "they start again"});
    // No file, or none that can be read: a fresh table.
    if (kept.source == platform::KeptFileSource::missing || kept.source == platform::KeptFileSource::lost) {
        reset();
        return;
    }
    grupos_ = std::move(groups);
    for (const auto& grupo : grupos_) {
        for (const auto& a : grupo->achievementsList()) a->setMediator(this);
        // Files written before the like button existed get its achievement.
        if (beforeTheLikeButton(*grupo)) {
            grupo->addAchievement(std::make_shared<Achievement>(false, "kAchivLikeKivoraPage", 1, 0, this,
                                                                "Like Kivora Page"));
        }
    }
}
