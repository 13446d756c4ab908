#include "progression/AchievementsManager.h"

#include <mutex>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/profile.h"
#include "progression/AchievementsAlertViewController.h"
#include "progression/UnreadableFile.h"
#include "progression/stubs/multiplayer.h"

namespace {

constexpr const char* kChaveDaLista = "allAchievementsGroups";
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
    if (platform::archiveToFile(filePath(), raiz)) return true;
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
    if (!MultiplayerUtils::isMultiplayerModeAvailable()) {
        mostrandoBanner_ = false;
        return false;
    }
    mostrandoBanner_ = true;
    auto banner = std::make_shared<AchievementsAlertViewController>();
    banner->showAchievementText(text, this);
    return true;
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

void AchievementsManager::reset() {
    grupos_.clear();
    AchievementMediator* m = this;
    auto grupo = [this](const char* id) {
        auto g = std::make_shared<AchievementGroup>(id ? std::optional<std::string>(id) : std::nullopt);
        grupos_.push_back(g);
        return g;
    };
    auto conquista = [m](const char* id, int necessario, const char* descricao) {
        return std::make_shared<Achievement>(false, id, necessario, 0, m, descricao);
    };
    // Rows 1 to 12 of the table, in table order.
    auto retro = grupo("kAchivGroupRetroBike");
    retro->addAchievement(std::make_shared<Achievement>(false, "kAchivMultiplayerWins", 5, 0, m,
                                                        "Win %d games on multiplayer.", "Has %d wins of %d necessary",
                                                        true));
    retro->addAchievement(conquista("kAchivLikeKivoraPage", 1, "Like Kivora Page"));
    auto ninja = grupo("kAchivGroupNinjaBike");
    ninja->addAchievement(std::make_shared<Achievement>(false, "kAchivMultiplayerWins", 250, 0, m,
                                                        "Win %d games on multiplayer.", "Has %d wins of %d necessary",
                                                        true));
    auto police = grupo("kAchivGroupPoliceBike");
    police->addAchievement(conquista("kAchivNumberOfFacebookFriends", 5, "Play with %d FB friends"));
    auto ghost = grupo("kAchivGroupGhostBike");
    ghost->addAchievement(conquista("kAchivNumberOfFacebookFriends", 20, "Play with %d FB friends"));
    auto bronze = grupo("kAchivGroupBronzeBike");
    bronze->addAchievement(conquista("kAchivGet24StarsInDesert", 24, "Get %d stars in Antarctic"));
    bronze->addAchievement(conquista("kAchivGet24StarsInArctic", 24, "Get %d stars in Sahara"));
    bronze->addAchievement(conquista("kAchivGet24StarsInDunes", 24, "Get %d stars in Brazil"));
    bronze->addAchievement(conquista("kAchivWinConsecutiveGames", 3, "Win %d consecutive races."));
    auto silver = grupo("kAchivGroupSilverBike");
    silver->addAchievement(conquista("kAchivGet24StarsInHills", 24, "Get %d stars in Rainbow"));
    silver->addAchievement(conquista("kAchivGet24StarsInBeach", 24, "Get %d stars in Hawaii"));
    silver->addAchievement(conquista("kAchivWinConsecutiveGames", 7, "Win %d consecutive races."));
    silver->addAchievement(conquista("kAchivBeatBronzeBike", 1, "Beat an Quiffo Dozivuz."));
    auto beatOthers = grupo("kAchivGroupBeatOthersBike");
    beatOthers->addAchievement(conquista("kAchivBeatNinjaBike", 1, "Beat a Zombie Dozivuz"));
    beatOthers->addAchievement(conquista("kAchivBeatGhostBike", 1, "Beat a Space Dozivuz"));
    beatOthers->addAchievement(conquista("kAchivBeatCopBike", 1, "Beat a Viking Dozivuz"));
    beatOthers->addAchievement(conquista("kAchivBeatSuperBike", 1, "Beat a Super Dozivuz"));
    auto easy = grupo("kAchivGroupEasyBike");
    easy->addAchievement(conquista("kAchivGetStars", 12, "Get %d stars"));
    auto createGame = grupo("kAchivGroupCreateGameBike");
    createGame->addAchievement(conquista("kAchivCreateGameWithFacebook", 1, "Create a game with a FB friend"));
    createGame->addAchievement(conquista("kAchivCreateRandomGame", 1, "Create a game with a random user"));
    createGame->addAchievement(conquista("kAchivCreateGameWithSMS", 1, "Create a game sending a SMS"));
    createGame->addAchievement(conquista("kAchivCreateGameWithEmail", 1, "Create a game sending an Email"));
    grupo(nullptr)->addAchievement(
        std::make_shared<Achievement>(false, "kAchivMultiplayerWins", kContador, 0, m, "Multiplayer Wins", false));
    grupo(nullptr)->addAchievement(std::make_shared<Achievement>(false, "kAchivNumberOfFacebookFriends", kContador, 0,
                                                                 m, "Facebook Friends", false));
    grupo(nullptr)->addAchievement(
        std::make_shared<Achievement>(false, "kAchivWinConsecutiveGames", kContador, 0, m, "Consecutive Wins", false));

    // Prerequisites, in the order they are added.
    auto depende = [](const std::shared_ptr<AchievementGroup>& g, std::initializer_list<std::shared_ptr<AchievementGroup>> de) {
        for (const auto& d : de) g->addDependency(d);
    };
    depende(retro, {easy});
    depende(ninja, {bronze, easy, retro});
    depende(police, {createGame, ninja, bronze, easy, retro});
    depende(ghost, {beatOthers, silver, police, createGame, ninja, bronze, easy, retro});
    depende(bronze, {easy, retro});
    depende(silver, {police, createGame, ninja, bronze, easy, retro});
    depende(beatOthers, {silver, police, createGame, ninja, bronze, easy, retro});
    depende(createGame, {ninja, bronze, easy, retro});
    save();
}

void AchievementsManager::load() {
    registraClasses();
    const std::filesystem::path arquivo = filePath();
    std::error_code ec;
    if (!std::filesystem::exists(arquivo, ec)) {
        reset();
        return;
    }
    // A file that cannot be read, or whose list holds anything but groups, goes aside.
    platform::Result<platform::Value> raiz = platform::unarchiveFile(arquivo);
    const platform::Value* lista = raiz && raiz->isDict() ? &(*raiz)[kChaveDaLista] : nullptr;
    std::vector<std::shared_ptr<AchievementGroup>> grupos;
    bool legivel = lista != nullptr && (lista->isNull() || lista->isArray());
    if (legivel && lista->isArray()) {
        for (const platform::Value& item : lista->asArray()) {
            auto g = item.objectAs<AchievementGroup>();
            if (!g) {
                legivel = false;
                break;
            }
            grupos.push_back(std::move(g));
        }
    }
    if (!legivel) {
        poeArquivoIlegivelDeLado(arquivo, "the achievements file");
        reset();
        return;
    }
    // A file without the list starts a fresh table.
    if (lista->isNull()) {
        reset();
        return;
    }
    grupos_ = std::move(grupos);
    for (const auto& grupo : grupos_) {
        for (const auto& a : grupo->achievementsList()) a->setMediator(this);
        // Files written before the like button existed get its achievement.
        if (grupo->isEqual("kAchivGroupRetroBike") && grupo->achievementsList().size() == 1) {
            grupo->addAchievement(std::make_shared<Achievement>(false, "kAchivLikeKivoraPage", 1, 0, this,
                                                                "Like Kivora Page"));
        }
    }
}
