// The level end and scoring: stars, best times and unlocks kept in the progress file, the
// leaderboard reports of an improved best time, the level-cleared texts, the pop-up choice,
// the game over with its percentage, and the race command on a profile of its own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/ZulFileSaver.h"
#include "commands/race_runner.h"
#include "services/ads/InterstitialsManager.h"
#include "gamecore_fixture.h"
#include "platform/data/json.h"
#include "platform/services/leaderboard_service.h"
#include "platform/storage/profile.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "progression/AchievementsManager.h"
#include "progression/screens/BonusRoundToViewManager.h"
#include "progression/screens/BonusRoundViewController.h"
#include "support/python.h"

namespace {

// Reads the progress file of a profile and checks it against the expectations given as
// "index=value" words (value: an int, true/false, or ~seconds for a best time within 1e-3).
// The file must be [progress array of 271 entries, music on, sound on].
constexpr const char* kConfereProgresso = R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    p = plistlib.load(f)
assert isinstance(p, list) and len(p) == 3, p
a = p[0]
assert len(a) == 271, len(a)
assert p[1] is True and p[2] is True
for palavra in sys.argv[2:]:
    i, v = palavra.split('=')
    x = a[int(i)]
    if v.startswith('~'):
        assert abs(x - float(v[1:])) < 1e-3, (i, x, v)
    elif v in ('true', 'false'):
        assert x is (v == 'true'), (i, x, v)
    else:
        assert x == int(v), (i, x, v)
print('ok')
)";

// Reads the leaderboard file of a profile: prints "category value" per report, oldest first.
constexpr const char* kListaRelatorios = R"(
import json, sys
with open(sys.argv[1]) as f:
    d = json.load(f)
assert d['player']['id']
for s in d.get('scores', []):
    print(s['category'], s['value'])
)";

// Index of a level's entries in the progress array (worlds 1 to 4).
int indiceEstrelas(int mundo, int fase) { return (mundo - 1) * 8 + fase - 1; }
int indiceLiberada(int mundo, int fase) { return 32 + indiceEstrelas(mundo, fase); }
int indiceJogadas(int mundo, int fase) { return 64 + indiceEstrelas(mundo, fase); }
int indiceMelhorTempo(int mundo, int fase) { return 136 + indiceEstrelas(mundo, fase); }

std::string entrada(int indice, const std::string& valor) { return std::to_string(indice) + "=" + valor; }

class LevelEnd : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        AppDelegate::shared().authenticateLocalPlayer();
        // The locations that reach the interstitial gate.
        InterstitialsManager::setObserverForTests([this](const std::string& local) { locais.push_back(local); });
    }
    void TearDown() override {
        InterstitialsManager::setObserverForTests({});
        GameCoreTest::TearDown();
    }

    // Plays the hand-built level to the finish with a race time of `tempo` seconds: the frame
    // step's finish, without the physics in between.
    void terminaEm(double tempo, int mundo = 1, int fase = 1) {
        comecaFase(nivelPlano, mundo, fase);
        relogio.advance(tempo - (relogio.now() - s().ultimoPlay));
        fimDaFase();
        s().chegouNoFimDaFase = true;
    }
    // A new game: record, shop and game screen.
    void novoJogo() {
        AppDelegate::resetForTests();
        telaDoTeste = std::make_unique<GameViewController>();
        AppDelegate::shared().controladorJogo = telaDoTeste.get();
        locais.clear();
    }
    void confereProgresso(const std::vector<std::string>& esperado, const std::filesystem::path& perfilDoJogo) {
        std::vector<std::string> args{(perfilDoJogo / "Documents" / "nometres.plist").string()};
        args.insert(args.end(), esperado.begin(), esperado.end());
        const testsupport::ProcessResult r = testsupport::runPython(kConfereProgresso, args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    std::string relatorios(const std::filesystem::path& perfilDoJogo) {
        const testsupport::ProcessResult r =
            testsupport::runPython(kListaRelatorios, {(perfilDoJogo / "Library" / "leaderboards.json").string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }
    const std::vector<std::string>& interstitiais() { return locais; }
    std::vector<std::string> locais;
};

// A world's leaderboard score with one level of time t and seven unplayed (60 s) levels, and
// the overall score with four more unplayed worlds (480 s each), in hundredths.
std::string relatoriosEsperados(int mundo, double t) {
    char texto[160];
    std::snprintf(texto, sizeof texto, "dedozedezoz.mundo%d %lld\nrazevevudev.arazed %lld\n", mundo,
                  std::llround((t + 420.0) * 100.0), std::llround((t + 420.0 + 4 * 480.0) * 100.0));
    return texto;
}

TEST_F(LevelEnd, AFinishedRaceKeepsStarsBestTimeAndUnlocksInTheProgressFile) {
    RaceOptions o;
    o.world = 1;
    o.level = 1;
    o.touches = {{0.0, true}};
    const RaceResult r = runRace(o);
    ASSERT_TRUE(r.finished);
    ASSERT_GE(r.stars, 1);
    confereProgresso({entrada(indiceEstrelas(1, 1), std::to_string(r.stars)), entrada(indiceLiberada(1, 2), "true"),
                      entrada(indiceLiberada(1, 3), "false"), entrada(indiceJogadas(1, 1), "1"),
                      entrada(indiceMelhorTempo(1, 1), "~" + std::to_string(r.raceTime)),
                      entrada(indiceMelhorTempo(1, 2), "~60")},
                     perfil.path());
    // Scores are hundredths of float sums: allow the last hundredth to differ from exact decimals.
    const std::string lista = relatorios(perfil.path());
    long long mundo = 0, geral = 0;
    ASSERT_EQ(std::sscanf(lista.c_str(), "dedozedezoz.mundo1 %lld\nrazevevudev.arazed %lld", &mundo, &geral), 2) << lista;
    EXPECT_LE(std::llabs(mundo - std::llround((r.raceTime + 420.0) * 100.0)), 1);
    EXPECT_LE(std::llabs(geral - std::llround((r.raceTime + 2340.0) * 100.0)), 1);
}

TEST_F(LevelEnd, OnlyABetterTimeIsStoredAndReported) {
    terminaEm(15.0, 2, 3);
    EXPECT_EQ(relatorios(perfil.path()), relatoriosEsperados(2, 15.0));
    confereProgresso({entrada(indiceMelhorTempo(2, 3), "~15"), entrada(indiceEstrelas(2, 3), "2")}, perfil.path());

    terminaEm(18.0, 2, 3);  // slower: nothing changes, nothing is reported
    EXPECT_EQ(relatorios(perfil.path()), relatoriosEsperados(2, 15.0));
    confereProgresso({entrada(indiceMelhorTempo(2, 3), "~15"), entrada(indiceJogadas(2, 3), "2")}, perfil.path());
    EXPECT_EQ(tela().nextStarText, "Time for 3 stars: 10.0 s");

    terminaEm(12.0, 2, 3);  // better: stored and both boards hear of it
    EXPECT_EQ(relatorios(perfil.path()), relatoriosEsperados(2, 15.0) + relatoriosEsperados(2, 12.0));
    confereProgresso({entrada(indiceMelhorTempo(2, 3), "~12")}, perfil.path());
}

TEST_F(LevelEnd, LevelClearedTextsStarsAndUnlocksFollowTheTime) {
    // Star times of the hand-built level: 30, 20 and 10 s.
    struct Case {
        double tempo;
        const char* seuTempo;
        const char* proximaEstrela;
        bool a, b, c;
        int estrelas;
    };
    const Case casos[] = {
        {9.0, "Your time: 9.0s", "3 new stars!!! New best time!", true, true, true, 3},
        {15.0, "Your time: 15.0s", "2 new stars!!! Time for 3 stars: 10.0 s", true, true, false, 2},
        {25.0, "Your time: 25.0s", "One new star! Time for 2 stars: 20.0 s", true, false, false, 1},
        {30.04, "Your time: 30.0s", "One new star! Time for 2 stars: 20.0 s", true, false, false, 1},  // same tenth
        {30.06, "Your time: 30.1s", "Time for 1 star: 30.0 s", false, false, false, 0},
    };
    for (const Case& c : casos) {
        SCOPED_TRACE(c.tempo);
        novoJogo();
        terminaEm(c.tempo);
        EXPECT_EQ(tela().levelCleardText, "Level 1");
        EXPECT_EQ(tela().yourTimeText, c.seuTempo);
        EXPECT_EQ(tela().yourTimeOnlyText, c.seuTempo);
        EXPECT_EQ(tela().nextStarText, c.proximaEstrela);
        EXPECT_EQ(tela().estrelaAVisible, c.a);
        EXPECT_EQ(tela().estrelaBVisible, c.b);
        EXPECT_EQ(tela().estrelaCVisible, c.c);
        EXPECT_EQ(tela().botaoNextVisible, c.estrelas > 0);
        EXPECT_TRUE(tela().fimDaFaseViewVisible);
        EXPECT_TRUE(tela().levelClearedYourTimeAndBestTimeViewVisible);
        EXPECT_FALSE(tela().levelClearedYourTimeOnlyViewVisible);
        EXPECT_EQ(records().nEstrelasFase(1, 1), c.estrelas);
        EXPECT_EQ(records().isUnlockedFase(2, 1), c.estrelas > 0);
        EXPECT_EQ(s().atrito, 1.0f);
        EXPECT_EQ(s().gameState, kGameStateRodando);
        // The star line a second later; the level-cleared interstitial goes to the gate at 0.3 s.
        EXPECT_FALSE(tela().nextStarVisible);
        loop->advance(0.29);
        EXPECT_TRUE(interstitiais().empty());
        loop->advance(0.02);
        EXPECT_EQ(interstitiais(), std::vector<std::string>{"LevelCleared"});
        EXPECT_FALSE(tela().nextStarVisible);
        loop->advance(0.7);
        EXPECT_TRUE(tela().nextStarVisible);
    }
}

// The twelfth star completes the star achievement: its group's outfit, the soldier, becomes the
// player's and stays so over a restart; the level end shows no interstitial then (a banner is
// on its way), and the achievement is done with.
TEST_F(LevelEnd, TheTwelfthStarWinsTheSoldierOutfitAndItIsSaved) {
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    conquistas.initialize();
    conquistas.setCompletedAchievementGroupDelegate(&loja());
    for (int fase = 1; fase <= 3; ++fase) records().setNEstrelas(3, fase, 2);
    terminaEm(15.0);  // two stars: 11
    loop->advance(0.5);
    EXPECT_EQ(interstitiais(), std::vector<std::string>{"LevelCleared"});
    EXPECT_FALSE(loja().comprouSoldierPenguin);

    locais.clear();
    terminaEm(9.0);  // the third star of the level: 12
    loop->advance(0.5);
    EXPECT_TRUE(interstitiais().empty());
    EXPECT_TRUE(loja().comprouSoldierPenguin);
    EXPECT_NE(loja().getCurrentlyUsedPenguin(), kPenguinSoldier);
    EXPECT_TRUE(conquistas.getPendingAchievement("kAchivGetStars").empty());

    // A new start reads the outfit and the completed group back from the files.
    AppDelegate::resetForTests();
    AppDelegate::shared().initializeRecords();
    EXPECT_EQ(records().nEstrelas(), 12);
    EXPECT_TRUE(loja().comprouSoldierPenguin);
    ASSERT_NE(AchievementsManager::sharedAchievementsManager().getAchievementGroup("kAchivGroupEasyBike"), nullptr);
    EXPECT_TRUE(AchievementsManager::sharedAchievementsManager().getAchievementGroup("kAchivGroupEasyBike")->isCompleted());
}

TEST_F(LevelEnd, ClearingTheLastLevelOfAWorldUnlocksNothing) {
    terminaEm(25.0, 1, 8);
    EXPECT_EQ(records().nEstrelasFase(8, 1), 1);
    EXPECT_FALSE(records().isUnlockedFase(1, 2));
}

TEST_F(LevelEnd, ThreeStarsAgainShowTheOldBestTimeOrANewOne) {
    terminaEm(9.0);
    terminaEm(9.5);
    EXPECT_EQ(tela().nextStarText, "Best time: 9.0 s");
    EXPECT_FLOAT_EQ(records().melhorTempoFase(1, 1), 9.0f);
    terminaEm(8.0);
    EXPECT_EQ(tela().nextStarText, "New best time!");
    EXPECT_FLOAT_EQ(records().melhorTempoFase(1, 1), 8.0f);
}

TEST_F(LevelEnd, TheRatingPromptComesOnceAfterEnoughPlaysInsteadOfTheInterstitial) {
    for (int i = 0; i < 4; ++i) records().jogouFase(2, 1);  // with this level's play: 5
    terminaEm(9.0);
    EXPECT_TRUE(tela().askedForRating);
    EXPECT_FALSE(records().shouldAskRating);
    loop->advance(1.0);
    EXPECT_TRUE(interstitiais().empty());

    tela().askedForRating = false;
    terminaEm(9.0);
    EXPECT_FALSE(tela().askedForRating);
    loop->advance(1.0);
    EXPECT_EQ(interstitiais(), std::vector<std::string>{"LevelCleared"});
}

TEST_F(LevelEnd, TheNinthStarAnnouncesMultiplayerWhenItIsAvailable) {
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(true);
    records().setNEstrelas(3, 2, 1);
    records().setNEstrelas(3, 3, 1);
    records().setNEstrelas(2, 4, 1);  // 8 stars
    ASSERT_FALSE(records().isMultiplayerUnlocked());
    terminaEm(25.0);  // the 9th
    EXPECT_TRUE(tela().announcedMultiplayer);
    EXPECT_FALSE(tela().askedForRating);
    loop->advance(1.0);
    EXPECT_TRUE(interstitiais().empty());
}

TEST_F(LevelEnd, ARaceOutOfTimeShowsTheGameOverWithTheShareCleared) {
    comecaFase(nivelPlano);
    for (int i = 0; i < 60 * 40 && s().gameState != kGameStateTerminado; ++i) quadro();
    ASSERT_EQ(s().gameState, kGameStateTerminado);
    EXPECT_FALSE(s().chegouNoFimDaFase);
    EXPECT_TRUE(tela().showingGameOver);
    char esperado[64];
    std::snprintf(esperado, sizeof esperado, "You've cleared\n%d%% of level 1",
                  static_cast<int>(s().sPinguim.x * 100 / 38.0f));
    EXPECT_EQ(tela().percentClearedText, esperado);
    EXPECT_EQ(ultimoEvento().name, "LevelAttempts_1_1");
    EXPECT_EQ(ultimoEvento().parameters, (platform::Json{{"description", "gameOver"}}));
    loop->advance(0.31);
    EXPECT_EQ(interstitiais(), std::vector<std::string>{"GameOver"});
    EXPECT_EQ(records().nEstrelasFase(1, 1), 0);
    EXPECT_FALSE(records().isUnlockedFase(2, 1));
}

TEST_F(LevelEnd, TheGameOverShareIsCutTowardZero) {
    struct Case {
        float x;
        const char* texto;
    };
    // The hand-built level's finish line is at x = 38.
    for (const Case c : {Case{37.9f, "You've cleared\n99% of level 3"}, Case{19.0f, "You've cleared\n50% of level 3"},
                         Case{0.3f, "You've cleared\n0% of level 3"}}) {
        comecaFase(nivelPlano, 1, 3);
        s().sPinguim.x = c.x;
        gameOver();
        EXPECT_EQ(tela().percentClearedText, c.texto);
        EXPECT_EQ(s().gameState, kGameStateTerminado);
    }
}

// The bonus-round wheel takes the place of the level-cleared interstitial once a day, from
// overall level 12 on (world 2 level 4); never after a game over or a multiplayer race.
TEST_F(LevelEnd, TheBonusRoundWheelReplacesTheInterstitialOnceADay) {
    auto mostrados = [] { return ZulFileSaver::userDefaults().integer(BonusRoundToViewManager::kNumberOfTimesKey); };
    comecaFase(nivelPlano, 2, 4);
    s().sPinguim.x = 10;
    gameOver();
    loop->advance(0.5);
    EXPECT_EQ(mostrados(), 0);
    EXPECT_EQ(tela().presentedViewController(), nullptr);

    comecaFase(nivelPlano, 2, 4);
    s().isMultiplayer = true;
    fimDaFase();
    s().isMultiplayer = false;
    loop->advance(0.5);
    EXPECT_EQ(mostrados(), 0);

    locais.clear();
    terminaEm(20.0, 2, 4);
    loop->advance(0.5);
    EXPECT_EQ(mostrados(), 1);
    EXPECT_NE(dynamic_cast<BonusRoundViewController*>(tela().presentedViewController()), nullptr);
    EXPECT_TRUE(interstitiais().empty());
    tela().dismiss(false);
    loop->advance(0.5);

    terminaEm(20.0, 2, 4);  // the same day: the interstitial again
    loop->advance(0.5);
    EXPECT_EQ(mostrados(), 1);
    EXPECT_EQ(interstitiais(), std::vector<std::string>{"LevelCleared"});
}

TEST_F(LevelEnd, TheRaceCommandKeepsItsProgressAndScoresInItsProfile) {
    const char* pasta = std::getenv("VANTORO_BINARY_DIR");
    ASSERT_NE(pasta, nullptr);
    testsupport::TempDir outro;
    const testsupport::ProcessResult r =
        testsupport::runCommand({std::string(pasta) + "/vantoro", "race", "--world", "1", "--level", "1", "--touches",
                                 "hold", "--data-dir", outro.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const size_t inicio = r.output.find("{\"");
    ASSERT_NE(inicio, std::string::npos) << r.output;
    const std::optional<platform::Json> lida =
        platform::parseJson(r.output.substr(inicio, r.output.find('\n', inicio) - inicio));
    ASSERT_TRUE(lida.has_value()) << r.output;
    const platform::Json& saida = *lida;
    ASSERT_EQ(saida.value("result", ""), "finished") << r.output;
    const double tempo = saida.value("time", 0.0);
    confereProgresso({entrada(indiceEstrelas(1, 1), std::to_string(saida.value("stars", -1))),
                      entrada(indiceLiberada(1, 2), "true"), entrada(indiceMelhorTempo(1, 1), "~" + std::to_string(tempo))},
                     outro.path());
    const std::string lista = relatorios(outro.path());
    EXPECT_EQ(lista.rfind("dedozedezoz.mundo1 ", 0), 0u) << lista;
    EXPECT_NE(lista.find("\nrazevevudev.arazed "), std::string::npos) << lista;
    // The test's own profile saw nothing of it.
    EXPECT_FALSE(std::filesystem::exists(perfil / "Documents" / "nometres.plist"));
}

}  // namespace
