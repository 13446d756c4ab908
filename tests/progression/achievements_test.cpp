// Achievements: the table and the chain that opens its groups, counting, completion telling the
// shop once and queueing the banner, the star achievements of the progress record, the
// achievements file (read by plistlib, prerequisites shared, kept over a restart, old files
// brought up to date, damaged ones moved aside), descriptions that are never formats, and the
// banner queue when multiplayer goes away.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/damaged_file.h"
#include "platform/storage/keyed_archive.h"
#include "platform/ui/label.h"
#include "progression/screens/AchievementsAlertViewController.h"
#include "progression/AchievementsManager.h"
#include "progression/GameProgress.h"
#include "progression/screens/ShopViewController.h"
#include "progression_fixture.h"
#include "support/python.h"

namespace progtest {
namespace {

// The group ids in table order, and the counters.
const char* const kGrupos[] = {"kAchivGroupRetroBike",   "kAchivGroupNinjaBike",  "kAchivGroupPoliceBike",
                               "kAchivGroupGhostBike",   "kAchivGroupBronzeBike", "kAchivGroupSilverBike",
                               "kAchivGroupBeatOthersBike", "kAchivGroupEasyBike", "kAchivGroupCreateGameBike"};

// A delegate that writes down the groups it is told of.
struct Listener : AchievementCompletedDelegate {
    std::vector<std::string> grupos;
    void hasCompletedAchievementGroup(const std::string& id) override { grupos.push_back(id); }
};

class AchievementsTest : public ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        conquistas().initialize();
        loop.runOnce();
    }
    void TearDown() override {
        MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(false);
        ProgressionTest::TearDown();
    }
    static AchievementsManager& conquistas() { return AchievementsManager::sharedAchievementsManager(); }
    static std::shared_ptr<AchievementGroup> grupo(const std::string& id) { return conquistas().getAchievementGroup(id); }
    // Completes every achievement of a group by its own counts.
    static void completa(const std::string& id) {
        for (const auto& a : grupo(id)->achievementsList()) a->setNumber(a->numberNecessaryToComplete());
    }
    static std::vector<std::string> ativos() {
        std::vector<std::string> lista;
        for (const char* id : kGrupos)
            if (grupo(id)->isActive()) lista.push_back(id);
        return lista;
    }
    std::filesystem::path arquivo() const { return AchievementsManager::filePath(); }
};

TEST_F(AchievementsTest, AFreshTableOpensItsGroupsAlongTheChain) {
    ASSERT_EQ(conquistas().allAchievementsGroups().size(), 12u);
    // Group 1's five wins and the counter, not group 2's 250 (still closed).
    const auto vitorias = conquistas().getPendingAchievement("kAchivMultiplayerWins");
    ASSERT_EQ(vitorias.size(), 2u);
    EXPECT_EQ(vitorias[0]->numberNecessaryToComplete(), 5);
    EXPECT_EQ(vitorias[1]->numberNecessaryToComplete(), 999999);
    EXPECT_TRUE(conquistas().getPendingAchievement("kAchivNoSuchThing").empty());

    using List = std::vector<std::string>;
    EXPECT_EQ(ativos(), (List{"kAchivGroupRetroBike", "kAchivGroupBronzeBike", "kAchivGroupEasyBike"}));
    // Each completion opens the group whose unfinished prerequisites drop to two.
    const struct {
        const char* completo;
        const char* abre;
    } cadeia[] = {{"kAchivGroupEasyBike", "kAchivGroupNinjaBike"},   {"kAchivGroupRetroBike", "kAchivGroupCreateGameBike"},
                  {"kAchivGroupBronzeBike", "kAchivGroupPoliceBike"}, {"kAchivGroupNinjaBike", "kAchivGroupSilverBike"},
                  {"kAchivGroupCreateGameBike", "kAchivGroupBeatOthersBike"},
                  {"kAchivGroupPoliceBike", "kAchivGroupGhostBike"}};
    size_t abertos = 3;
    for (const auto& passo : cadeia) {
        SCOPED_TRACE(passo.completo);
        completa(passo.completo);
        EXPECT_TRUE(grupo(passo.completo)->isCompleted());
        const List agora = ativos();
        EXPECT_EQ(agora.size(), ++abertos);
        EXPECT_NE(std::find(agora.begin(), agora.end(), passo.abre), agora.end());
    }
    // Prerequisites still unfinished, in their order.
    const auto faltam = grupo("kAchivGroupGhostBike")->getWhichAchievementsPendingToCompleteToUnlockThis();
    ASSERT_EQ(faltam.size(), 2u);
    EXPECT_EQ(faltam[0]->getGroupId(), "kAchivGroupBeatOthersBike");
    EXPECT_EQ(faltam[1]->getGroupId(), "kAchivGroupSilverBike");
}

// Counts: completion, the counters' current and highest counts, negative counts refused.
TEST_F(AchievementsTest, CountsCompleteAchievementsAndCountersKeepTheirHighest) {
    for (const auto& a : conquistas().getPendingAchievement("kAchivWinConsecutiveGames")) a->setNumber(3);
    const auto consecutivas = grupo("kAchivGroupBronzeBike")->getAchievement("kAchivWinConsecutiveGames");
    EXPECT_TRUE(consecutivas->isCompleted());
    const auto pendentes = conquistas().getPendingAchievement("kAchivWinConsecutiveGames");
    ASSERT_EQ(pendentes.size(), 1u);  // only the counter now
    EXPECT_EQ(pendentes[0]->getNumber(), 3);
    pendentes[0]->setNumber(0);
    EXPECT_EQ(pendentes[0]->getNumber(), 0);
    EXPECT_EQ(pendentes[0]->getMax(), 3);
    EXPECT_TRUE(consecutivas->isCompleted());

    // A negative count changes nothing and saves nothing.
    loop.runOnce();
    std::filesystem::remove(arquivo());
    EXPECT_FALSE(pendentes[0]->setNumber(-1));
    loop.runOnce();
    EXPECT_EQ(pendentes[0]->getNumber(), 0);
    EXPECT_FALSE(std::filesystem::exists(arquivo()));
    pendentes[0]->addNumber();
    loop.runOnce();
    EXPECT_TRUE(std::filesystem::exists(arquivo()));
}

// Completing a group tells the shop first, then queues its banner text; the shop's outfit is
// the player's once, and the group is never told again.
TEST_F(AchievementsTest, ACompletedGroupUnlocksItsOutfitOnceThenItsBannerComes) {
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(true);
    ShopViewController shop;
    GameProgress::shared().records = &records;  // saved to the progress file as the delegate's
    const int salvamentosAntes = GameProgress::shared().saves;
    conquistas().setCompletedAchievementGroupDelegate(&shop);
    ASSERT_EQ(conquistas().getPendingAchievement("kAchivGetStars").size(), 1u);
    EXPECT_TRUE(conquistas().getPendingAchievement("kAchivGetStars")[0]->setNumber(12));
    // Deferred: nothing has happened yet.
    EXPECT_FALSE(shop.comprouSoldierPenguin);
    EXPECT_FALSE(conquistas().isCurrentlyShowingAnAchivementOnScreen());
    loop.runOnce();
    EXPECT_TRUE(shop.comprouSoldierPenguin);
    EXPECT_NE(shop.getCurrentlyUsedPenguin(), kPenguinSoldier);  // won, not put in use
    EXPECT_EQ(std::ranges::count(testsupport::loggedEventNames(),
                         "Shop Completed Achievement - Soldier Dozivuz"),
              1);
    EXPECT_EQ(GameProgress::shared().saves - salvamentosAntes, 1);
    ASSERT_TRUE(conquistas().isCurrentlyShowingAnAchivementOnScreen());
    ASSERT_NE(window->findView("lblAchievementText"), nullptr);  // over the new outfit's animation
    EXPECT_EQ(dynamic_cast<platform::Label*>(window->findView("lblAchievementText"))->text(), "Get 12 stars");

    // Telling the shop again changes nothing; the group is not told twice.
    shop.hasCompletedAchievementGroup("kAchivGroupEasyBike");
    EXPECT_EQ(std::ranges::count(testsupport::loggedEventNames(),
                         "Shop Completed Achievement - Soldier Dozivuz"),
              1);
    Listener ouvinte;
    conquistas().setCompletedAchievementGroupDelegate(&ouvinte);
    EXPECT_FALSE(grupo("kAchivGroupEasyBike")->hasJustCompleted());
    // The last achievement of Bronze completes it: told once, its banner waits for the first.
    for (const char* id : {"kAchivGet24StarsInDesert", "kAchivGet24StarsInArctic", "kAchivGet24StarsInDunes"})
        conquistas().getPendingAchievement(id)[0]->setNumber(24);
    loop.runOnce();
    EXPECT_TRUE(ouvinte.grupos.empty());
    conquistas().getPendingAchievement("kAchivWinConsecutiveGames")[0]->setNumber(3);
    loop.runOnce();
    EXPECT_EQ(ouvinte.grupos, std::vector<std::string>{"kAchivGroupBronzeBike"});
    EXPECT_EQ(conquistas().achievementsToShow(),
              (std::deque<std::string>{"Get 24 stars in Antarctic", "Get 24 stars in Sahara", "Get 24 stars in Brazil",
                                       "Win 3 consecutive races."}));
    // Groups without an outfit unlock nothing.
    EXPECT_EQ(ShopViewController::penguinOfGroup("kAchivGroupGhostBike"), kPenguinSpaceman);
    EXPECT_EQ(ShopViewController::penguinOfGroup(""), kPenguinClassic);
    conquistas().setCompletedAchievementGroupDelegate(nullptr);
}

// The star achievements take the stars won: the first that completes stops the check.
TEST_F(AchievementsTest, TheRecordRaisesTheStarAchievementsOneAtATime) {
    records.reset();
    for (int fase = 1; fase <= 3; ++fase) records.setNEstrelas(3, fase, 2);
    EXPECT_FALSE(records.verifyAchievementsOfStars());
    EXPECT_EQ(conquistas().getPendingAchievement("kAchivGetStars")[0]->getNumber(), 9);
    EXPECT_EQ(conquistas().getPendingAchievement("kAchivGet24StarsInArctic")[0]->getNumber(), 9);
    loja.estrelasBonus = 3;  // bought stars count too
    EXPECT_TRUE(records.verifyAchievementsOfStars());
    EXPECT_TRUE(grupo("kAchivGroupEasyBike")->isCompleted());
    // Every level of world 1 with three stars: the next call completes the Antarctic's.
    for (int fase = 1; fase <= 8; ++fase) records.setNEstrelas(3, fase, 1);
    EXPECT_TRUE(records.verifyAchievementsOfStars());
    EXPECT_TRUE(grupo("kAchivGroupBronzeBike")->getAchievement("kAchivGet24StarsInDesert")->isCompleted());
    EXPECT_FALSE(records.verifyAchievementsOfStars());
    // Worlds 4 and 5 count only in the groups that hold them, once those are open.
    EXPECT_TRUE(conquistas().getPendingAchievement("kAchivGet24StarsInHills").empty());
}

// The file: a keyed archive {"allAchievementsGroups": [...]} whose groups refer to their
// prerequisites by the same UIDs as the list; read back whole after a restart.
TEST_F(AchievementsTest, TheFileIsAKeyedArchiveWithSharedPrerequisitesAndSurvivesARestart) {
    completa("kAchivGroupEasyBike");
    conquistas().getPendingAchievement("kAchivMultiplayerWins").back()->setNumber(4);
    conquistas().getPendingAchievement("kAchivMultiplayerWins").back()->setNumber(2);
    loop.runOnce();
    const testsupport::ProcessResult r = testsupport::runPython(R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    a = plistlib.load(f)
assert a['$archiver'] == 'NSKeyedArchiver', a['$archiver']
o = a['$objects']
def obj(u): return o[u.data]
def cls(x): return obj(x['$class'])['$classname']
root = obj(a['$top']['root'])
keys = [obj(k) for k in root['NS.keys']]
assert keys == ['allAchievementsGroups'], keys
groups = obj(root['NS.objects'][0])['NS.objects']
uids = [g.data for g in groups]
assert len(uids) == 12 and len(set(uids)) == 12
def group(u): return obj(u)
def gid(g): return None if g['groupId'].data == 0 else obj(g['groupId'])
ids = [gid(group(u)) for u in groups]
for u in groups:
    g = group(u)
    assert cls(g) == 'AchievementGroup', cls(g)
    deps = [d.data for d in obj(g['fullDependency'])['NS.objects']]
    assert all(d in uids for d in deps), (gid(g), deps)
    print(gid(g), [ids[uids.index(d)] for d in deps], g['isGroupActive'], g['isGroupCompleted'],
          [(obj(obj(x)['achievementId']), obj(x)['numberGotSoFar'], obj(x)['maxValueAchieved'])
           for x in obj(g['achievementsList'])['NS.objects']])
)",
                                                               {arquivo().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("kAchivGroupNinjaBike ['kAchivGroupBronzeBike', 'kAchivGroupEasyBike', "
                            "'kAchivGroupRetroBike'] True False [('kAchivMultiplayerWins', 0, 0)]"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("kAchivGroupEasyBike [] True True [('kAchivGetStars', 12, 12)]"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("None [] True False [('kAchivMultiplayerWins', 2, 4)]"), std::string::npos) << r.output;

    // A restart reads the same table back, prerequisites shared with the list.
    AchievementsManager::resetForTests();
    conquistas().initialize();
    ASSERT_EQ(conquistas().allAchievementsGroups().size(), 12u);
    EXPECT_TRUE(grupo("kAchivGroupEasyBike")->isCompleted());
    EXPECT_TRUE(grupo("kAchivGroupNinjaBike")->isActive());
    EXPECT_EQ(grupo("kAchivGroupNinjaBike")->fullDependency()[1], grupo("kAchivGroupEasyBike"));
    const auto contador = conquistas().getPendingAchievement("kAchivMultiplayerWins").back();
    EXPECT_EQ(contador->getNumber(), 2);
    EXPECT_EQ(contador->getMax(), 4);
    EXPECT_EQ(grupo("kAchivGroupRetroBike")->achievementsList()[0]->partialDescription(), "Has %d wins of %d necessary");
    // Counts taken after the restart are saved again: the mediator came back.
    contador->setNumber(7);
    loop.runOnce();
    AchievementsManager::resetForTests();
    conquistas().initialize();
    EXPECT_EQ(conquistas().getPendingAchievement("kAchivMultiplayerWins").back()->getNumber(), 7);
}

// Files written before the like button get its achievement; a file without the list is no file
// the game wrote, and goes aside for the copy of the last good save (a fresh table without one);
// files that cannot be read are moved aside first.
TEST_F(AchievementsTest, OldMissingAndDamagedFilesAreHandled) {
    // An old table, as an older game left it (with no copy beside it): its Retro group has the
    // wins only.
    std::filesystem::remove(arquivo().string() + ".bak0");
    auto retro = std::make_shared<AchievementGroup>(std::string("kAchivGroupRetroBike"));
    retro->addAchievement(std::make_shared<Achievement>(false, "kAchivMultiplayerWins", 5, 3, nullptr,
                                                        "Win %d games on multiplayer."));
    retro->addDependency(grupo("kAchivGroupEasyBike"));  // its prerequisite, as every version wrote it
    platform::Value::Array antigos;
    for (const auto& g : conquistas().allAchievementsGroups())
        antigos.emplace_back(g->isEqual("kAchivGroupRetroBike") ? retro : g);
    ASSERT_TRUE(platform::archiveToFile(
        arquivo(), platform::Value(platform::Value::Dict{{"allAchievementsGroups", platform::Value(std::move(antigos))}})));
    AchievementsManager::resetForTests();
    conquistas().initialize();
    ASSERT_EQ(conquistas().allAchievementsGroups().size(), 12u);
    const auto lista = grupo("kAchivGroupRetroBike")->achievementsList();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0]->getNumber(), 3);
    EXPECT_EQ(lista[1]->achievementId(), "kAchivLikeKivoraPage");

    ASSERT_TRUE(platform::archiveToFile(arquivo(), platform::Value(platform::Value::Dict{{"other", 1}})));
    AchievementsManager::resetForTests();
    conquistas().initialize();
    EXPECT_EQ(conquistas().allAchievementsGroups().size(), 12u);
    EXPECT_TRUE(std::filesystem::exists(arquivo().string() + ".unreadable-1"));

    const struct {
        const char* nome;
        std::string bytes;
    } danificados[] = {
        {"not a property list", "garbage\x01\x02"},
        {"a property list, not an archive", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"a cut archive", platform::archiveToBytes(platform::Value(platform::Value::Dict{
                                                       {"allAchievementsGroups",
                                                        platform::Value(platform::Value::Array{platform::Value(retro)})}}))
                              .value()
                              .substr(0, 200)},
        {"a list of texts", platform::archiveToBytes(platform::Value(platform::Value::Dict{
                                                         {"allAchievementsGroups", platform::Value(platform::Value::Array{
                                                                                       platform::Value("group")})}}))
                                .value()},
    };
    int n = 1;
    for (const auto& d : danificados) {
        SCOPED_TRACE(d.nome);
        testsupport::writeFile(arquivo(), d.bytes);
        AchievementsManager::resetForTests();
        conquistas().initialize();
        loop.runOnce();
        EXPECT_EQ(conquistas().allAchievementsGroups().size(), 12u);
        const std::filesystem::path deLado = arquivo().string() + ".unreadable-" + std::to_string(++n);
        EXPECT_EQ(testsupport::readFile(deLado), d.bytes);
        // The fresh table is in the file now.
        EXPECT_TRUE(platform::unarchiveFileAsFields(arquivo()).ok());
    }
}

// An achievements file deleted, or holding fewer groups than the table (none at all, or the
// first nine): the copy of the last good save comes back and the player is told.
TEST_F(AchievementsTest, AMissingOrShortFileComesBackFromItsCopy) {
    completa("kAchivGroupEasyBike");
    loop.runOnce();
    const std::string salvo = testsupport::readFile(arquivo());
    ASSERT_EQ(testsupport::readFile(arquivo().string() + ".bak0"), salvo);
    auto lista = [](size_t quantos) {
        platform::Value::Array grupos;
        for (size_t i = 0; i < quantos; ++i) grupos.emplace_back(conquistas().allAchievementsGroups()[i]);
        return platform::archiveToBytes(platform::Value(platform::Value::Dict{{"allAchievementsGroups", platform::Value(std::move(grupos))}}))
            .value();
    };
    const struct {
        const char* oque;
        std::optional<std::string> bytes;  // nothing: the file is removed
        std::string dito;
        int deLado;  // N of the "penguinachievements.plist.unreadable-N" it went to; 0: none
    } casos[] = {
        {"deleted", std::nullopt, "were missing", 0},
        {"an empty list", lista(0), "were damaged", 1},
        {"nine groups", lista(9), "were damaged", 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        if (c.bytes) testsupport::writeFile(arquivo(), *c.bytes);
        else std::filesystem::remove(arquivo());
        platform::takeDamageReports();
        AchievementsManager::resetForTests();
        conquistas().initialize();
        loop.runOnce();
        EXPECT_TRUE(grupo("kAchivGroupEasyBike")->isCompleted());
        EXPECT_EQ(conquistas().allAchievementsGroups().size(), 12u);
        EXPECT_EQ(platform::takeDamageReports(),
                  std::vector<std::string>{"Your achievements " + c.dito +
                                           "; what you had achieved by your last save has been brought back."});
        if (c.deLado > 0)
            EXPECT_EQ(testsupport::readFile(arquivo().string() + ".unreadable-" + std::to_string(c.deLado)), *c.bytes);
        EXPECT_EQ(testsupport::readFile(arquivo()), salvo) << "the copy is in the file's place";
    }
}

// The achievements file beside the copy of the last good save, and without one: a field missing,
// a field of another kind, a field the game does not know, a group as the game wrote it before
// the like button, and a group holding other achievements than the table's. Only this game
// writes the copy, and only with the table whole: beside it, anything else comes back from the
// copy and the player is told. Without one, a file from before the like button is an older
// game's, brought up to date silently; a field missing or of another kind, or an achievement
// missing from its group, goes back to a new table's while everything else is kept, and the
// player is told which. Only the save of what was read whole, or brought back, writes the copy.
// A field the game does not know harms nothing.
TEST_F(AchievementsTest, AFileThatIsNotTheTableWholeBesideItsCopyComesBackFromIt) {
    const std::string file = arquivo().string();
    const std::string copy = file + ".bak0";
    const std::string broughtBack = "Your achievements were damaged; what you had achieved by your last save has been brought back.";
    const std::string noCopy = "Your achievements were damaged and no good copy was left: ";
    const std::string itsDefault = " went back to its default; everything else was kept.";
    // The archive's objects `o`; `wins` is the achievement counted to 3, `group(id)` a group.
    const std::string prelude = R"(
import plistlib, sys
f = sys.argv[1]
a = plistlib.load(open(f, 'rb'))
o = a['$objects']
wins = [x for x in o if isinstance(x, dict) and x.get('numberGotSoFar') == 3][0]
def group(id):
    return [x for x in o if isinstance(x, dict) and 'groupId' in x and x['groupId'].data and o[x['groupId'].data] == id][0]
def achievements(id):
    return o[group(id)['achievementsList'].data]
)";
    const struct {
        const char* what;
        const char* python;
        bool withCopy;
        int wins;                // the count of the achievement counted to 3, after the load
        size_t retroAchievements;
        std::string told;        // empty: nothing
        bool copyWritten;        // by the next save
    } cases[] = {
        {"a field missing", "del wins['maxValueAchieved']", true, 3, 2, broughtBack, true},
        {"a field of another kind", "wins['numberGotSoFar'] = 'three'", true, 3, 2, broughtBack, true},
        {"a field the game does not know", "wins['later'] = 1", true, 3, 2, "", true},
        {"before the like button", "achievements('kAchivGroupRetroBike')['NS.objects'][1:] = []", true, 3, 2, broughtBack, true},
        {"other achievements", "achievements('kAchivGroupEasyBike')['NS.objects'] = []", true, 3, 2, broughtBack, true},
        {"a field missing, no copy", "del wins['maxValueAchieved']", false, 3, 2,
         noCopy + "the best count of \"Win 5 games on multiplayer.\"" + itsDefault, false},
        {"a field of another kind, no copy", "wins['numberGotSoFar'] = 'three'", false, 0, 2,
         noCopy + "the count of \"Win 5 games on multiplayer.\"" + itsDefault, false},
        {"a field the game does not know, no copy", "wins['later'] = 1", false, 3, 2, "", true},
        {"before the like button, no copy", "achievements('kAchivGroupRetroBike')['NS.objects'][1:] = []", false, 3, 2, "",
         false},
        {"other achievements, no copy", "achievements('kAchivGroupEasyBike')['NS.objects'] = []", false, 3, 2,
         noCopy + "\"Get 12 stars\"" + itsDefault, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(arquivo().parent_path()))
            if (entry.path().filename().string().rfind(arquivo().filename().string(), 0) == 0) std::filesystem::remove(entry.path());
        AchievementsManager::resetForTests();
        conquistas().initialize();  // a first start: its saves write the copy
        loop.runOnce();
        grupo("kAchivGroupRetroBike")->getAchievement("kAchivMultiplayerWins")->setNumber(3);
        loop.runOnce();
        ASSERT_EQ(testsupport::readFile(copy), testsupport::readFile(file));
        const auto edited = testsupport::runPython(prelude + c.python + "\nplistlib.dump(a, open(f, 'wb'), fmt=plistlib.FMT_BINARY)\n", {file});
        ASSERT_EQ(edited.exitCode, 0) << edited.output;
        if (!c.withCopy) std::filesystem::remove(copy);

        platform::takeDamageReports();
        AchievementsManager::resetForTests();
        conquistas().initialize();
        loop.runOnce();
        EXPECT_EQ(grupo("kAchivGroupRetroBike")->getAchievement("kAchivMultiplayerWins")->getNumber(), c.wins);
        EXPECT_EQ(grupo("kAchivGroupRetroBike")->achievementsList().size(), c.retroAchievements);
        EXPECT_EQ(platform::takeDamageReports(), c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
        EXPECT_EQ(std::filesystem::exists(file + ".unreadable-1"), !c.told.empty()) << "what was there is kept aside";

        ASSERT_TRUE(conquistas().saveNow());
        if (c.copyWritten) EXPECT_EQ(testsupport::readFile(copy), testsupport::readFile(file));
        else EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

// Descriptions fill their counts without ever being used as formats.
TEST_F(AchievementsTest, DescriptionsFillTheirCountsAndAreNeverFormats) {
    const struct {
        const char* formato;
        const char* texto;
    } casos[] = {
        {"Get %d stars", "Get 12 stars"},
        {"Has %d wins of %d necessary", "Has 12 wins of 4 necessary"},
        {"Like Kivora Page", "Like Kivora Page"},
        {"%d%% of %d %d", "12% of 4 "},
        {"%s%n%x%", "%s%n%x%"},
    };
    for (const auto& c : casos) {
        Achievement a(false, "x", 12, 4, nullptr, c.formato);
        EXPECT_EQ(a.getDescription(), c.texto) << c.formato;
    }
}

// Banners come one at a time; when multiplayer goes away while texts wait, they are dropped
// and the next completion still gets its banner once multiplayer is back.
TEST_F(AchievementsTest, TheBannerQueueGoesOnWhenMultiplayerGoesAway) {
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(true);
    conquistas().showAchievement("first");
    conquistas().showAchievement("second");
    conquistas().showAchievement("third");
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(conquistas().achievementsToShow().size(), 2u);
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(false);
    loop.advance(6.0);
    EXPECT_TRUE(window->subviews().empty());
    EXPECT_FALSE(conquistas().isCurrentlyShowingAnAchivementOnScreen());
    EXPECT_TRUE(conquistas().achievementsToShow().empty());
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(true);
    conquistas().showAchievement("fourth");
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(dynamic_cast<platform::Label*>(window->findView("lblAchievementText"))->text(), "fourth");
    // Without a window a banner shows nothing and the queue still goes on.
    loop.advance(6.0);
    window.reset();
    conquistas().showAchievement("fifth");
    conquistas().showAchievement("sixth");
    loop.runOnce();
    loop.runOnce();
    EXPECT_FALSE(conquistas().isCurrentlyShowingAnAchivementOnScreen());
}

}  // namespace
}  // namespace progtest
