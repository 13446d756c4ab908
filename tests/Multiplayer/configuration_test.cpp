// The multiplayer configuration: its members read from the configuration document served by a
// real vantoro-cloud, unknown and wrongly typed members left out, retries doubling on the manual
// clock, "multiplayerConfig.plist" as plistlib reads and writes it (and its copy, when the file
// has gone or holds nothing), and the bookkeeping: random levels, paced requests, invitations.
#include <cmath>
#include <limits>

#include "Multiplayer/MultiplayerUtils.h"
#include "multiplayer_fixture.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/property_list.h"
#include "progression/GameProgress.h"
#include "progression/Records.h"
#include "support/cloud_process.h"
#include "support/log_capture.h"
#include "support/python.h"

namespace {

class Configuration : public MultiplayerTest {
protected:
    void SetUp() override {
        MultiplayerTest::SetUp();
        platform::Reachability::shared().setReachable(true);  // this test's own cloud
        enderecoAnterior = platform::Settings::shared().string("fileServerURL");
        platform::Settings::shared().setString("fileServerURL", cloud.url());
    }
    void TearDown() override {
        platform::Settings::shared().setString("fileServerURL", enderecoAnterior);
        MultiplayerTest::TearDown();
    }

    // The cloud serves `corpo` as the configuration document.
    void serve(const std::string& corpo) { ASSERT_TRUE(cloud.putFile("/vantoro/config.json", corpo)); }

    // Runs the download and waits for its answer to be handled.
    static void baixa() {
        configuracao().updateConfigurationFromServer();
        ASSERT_TRUE(testsupport::pumpMainLoopUntil(
            [] { return !AsyncronousConnection::sharedAsyncronousConnection().isUploading(); }));
    }

    testsupport::CloudProcess cloud;
    std::string enderecoAnterior;
};

const char* kDocumento = R"({
  "defaults": {"multiplayer_enabled_": 1},
  "multiplayer": false, "version": 2, "gameExpiration": 3600.7, "ssppups": false,
  "shouldSendAppRequests": false, "msfc": 1, "msfr": 2, "msfu": 3,
  "retention": [2, 5, 30], "min_level": {"ag": 4, "mod": 8, "conv": 12},
  "min_interval": {"ag": 90, "mod": 200, "conv": 400.5}, "msg": "Olá!"
})";

const char* kPythonTipos = R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
for k in sorted(d):
    v = d[k]
    print(k, type(v).__name__, v if not isinstance(v, (dict, list)) else sorted(v.items()) if isinstance(v, dict) else v)
)";

}  // namespace

TEST_F(Configuration, TheServedDocumentSetsTheMultiplayerMembers) {
    serve(kDocumento);
    baixa();
    auto& c = configuracao();
    EXPECT_FALSE(c.shouldUseMultiplayer());
    EXPECT_FALSE(MultiplayerUtils::isMultiplayerModeAvailable());
    EXPECT_EQ(c.minMultiplayerVersion(), 2);
    EXPECT_EQ(c.gameLocalDBExpirationTime(), static_cast<double>(3600.7f)) << "taken in single precision";
    EXPECT_FALSE(c.shouldShowPopUps());
    EXPECT_FALSE(c.shouldSendAppRequests());
    ASSERT_TRUE(c.lastEtag());
    const std::string etag = *c.lastEtag();
    EXPECT_FALSE(etag.empty());
    c.updateWhereisUser(1);
    EXPECT_EQ(c.getMessageTypeForUser(), 1);
    c.updateWhereisUser(0);
    EXPECT_EQ(c.getMessageTypeForUser(), 3);
    EXPECT_EQ(c.getMessagePopUp(), "Olá!");
    grupoAB("kABTEST_min_level_before_int", 2);
    EXPECT_EQ(c.getMinLevelBeforeInterstition(), 8);
    grupoAB("kABTEST_min_interval_between_int", 1);
    EXPECT_EQ(c.getMinIntervalBetweenInterstition(), 400.5);
    EXPECT_EQ(loop.nextFireTime(), std::numeric_limits<double>::infinity()) << "no retry after a success";

    // The request never carries the tag: the same document is applied again.
    c.setShouldUseMultiplayer(true);
    baixa();
    EXPECT_FALSE(c.shouldUseMultiplayer());
    EXPECT_EQ(c.lastEtag(), etag);

    // The answer was saved at once: plistlib reads the members with their kinds.
    const auto r = testsupport::runPython(kPythonTipos, {MultiplayerConfiguration::filePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("lastEtag str " + etag + "\n"), std::string::npos) << r.output;
    for (const char* linha : {"gameLocalDBExpirationTime float 3600.699951171875\n", "minMultiplayerVersion int 2\n",
                              "shouldUseMultiplayer bool False\n",
                              "retentionDays list [2, 5, 30]\n", "personalizedMessage str Olá!\n",
                              "minIntervalBetweenIntsDic dict [('ag', 90), ('conv', 400.5), ('mod', 200)]\n",
                              "messageTypeForUnknown int 3\n", "hasAskedForToken bool False\n"})
        EXPECT_NE(r.output.find(linha), std::string::npos) << linha << "\n" << r.output;
    EXPECT_EQ(r.output.find("randomGameList"), std::string::npos) << "no rotation yet: left out";
}

TEST_F(Configuration, UnknownAndWronglyTypedMembersAreLeftOut) {
    serve(R"({"multiplayer": null, "version": [2], "gameExpiration": "90.5s", "ssppups": "0",
                          "msfc": "7", "msfr": {"x": 1}, "retention": "1,7", "min_level": 5,
                          "min_interval": {"ag": "fast", "mod": 20}, "msg": 12, "shouldSendAppRequests": 0,
                          "unknown": {"deep": [1, 2]}})");
    baixa();
    auto& c = configuracao();
    EXPECT_TRUE(c.shouldUseMultiplayer()) << "null is no truth";
    EXPECT_EQ(c.minMultiplayerVersion(), 1) << "a list is no number";
    EXPECT_EQ(c.gameLocalDBExpirationTime(), static_cast<double>(90.5f)) << "text read as a number";
    EXPECT_FALSE(c.shouldShowPopUps());
    EXPECT_FALSE(c.shouldSendAppRequests());
    c.updateWhereisUser(1);
    EXPECT_EQ(c.getMessageTypeForUser(), 7);
    c.updateWhereisUser(2);
    EXPECT_EQ(c.getMessageTypeForUser(), 0);
    EXPECT_EQ(c.retentionDays(), platform::Value(platform::Value::Array{1, 7, 28}));
    grupoAB("kABTEST_min_level_before_int", 3);
    EXPECT_EQ(c.getMinLevelBeforeInterstition(), 3);
    grupoAB("kABTEST_min_interval_between_int", 3);
    EXPECT_EQ(c.getMinIntervalBetweenInterstition(), 999999999.0) << "a member that is no number is left out";
    grupoAB("kABTEST_min_interval_between_int", 2);
    EXPECT_EQ(c.getMinIntervalBetweenInterstition(), 20.0);
    EXPECT_FALSE(c.getMessagePopUp());
}

TEST_F(Configuration, ABodyThatIsNoObjectIsIgnoredWithoutARetry) {
    for (const char* corpo : {"[1, 2, 3, 4, 5, 6]", "{\"multiplayer\": fal", "{}"}) {
        serve(corpo);
        baixa();
        EXPECT_FALSE(std::filesystem::exists(MultiplayerConfiguration::filePath())) << corpo;
        EXPECT_TRUE(configuracao().shouldUseMultiplayer());
        EXPECT_FALSE(std::isfinite(loop.nextFireTime())) << corpo;
    }
}

TEST_F(Configuration, FailedDownloadsAreRetriedAfterDoublingWaits) {
    cloud.stop();  // its port now refuses connections
    const double esperadas[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600, 600};
    configuracao().updateConfigurationFromServer();
    for (double espera : esperadas) {
        // The shared HTTP helper's own sends end first; then only the retry waits.
        ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] {
            return !AsyncronousConnection::sharedAsyncronousConnection().isUploading() && std::isfinite(loop.nextFireTime());
        }));
        EXPECT_EQ(loop.nextFireTime() - relogio.now(), espera);
        if (espera == esperadas[std::size(esperadas) - 1]) break;
        loop.advance(espera);  // the retry starts the next download
    }
    // Back on line: the next retry gets the document, and a success does not shorten the
    // waits that follow.
    ASSERT_TRUE(cloud.start());
    platform::Settings::shared().setString("fileServerURL", cloud.url());
    serve(kDocumento);
    loop.advance(600.0);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([] { return std::filesystem::exists(MultiplayerConfiguration::filePath()); }));
    EXPECT_FALSE(configuracao().shouldUseMultiplayer());
    EXPECT_EQ(MultiplayerConfiguration::retryDelayForTests(), 1200.0);
}

TEST_F(Configuration, TheFileIsReadBackWithDefaultsForWhatItLacks) {
    EXPECT_TRUE(configuracao().shouldUseMultiplayer());
    configuracao().load();
    EXPECT_FALSE(std::filesystem::exists(MultiplayerConfiguration::filePath())) << "no file: nothing written";

    const auto r = testsupport::runPython(R"(
import plistlib, sys
plistlib.dump({'shouldUseMultiplayer': False, 'hasAskedForToken': True, 'minMultiplayerVersion': 3,
               'gameLocalDBExpirationTime': 120.25, 'randomGameList': ['3', '1'],
               'lastPokeDay': {'1_2': 15}, 'shortLinkList': {'vantoro://x': 'http://s/1'},
               'racesConsideredForAchievement': 'wrong kind', 'whereisUser': 2, 'messageTypeForRestOfWorld': 4},
              open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)",
                                          {MultiplayerConfiguration::filePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    configuracao().load();
    auto& c = configuracao();
    EXPECT_FALSE(c.shouldUseMultiplayer());
    EXPECT_TRUE(c.hasAskedForToken());
    EXPECT_EQ(c.minMultiplayerVersion(), 3);
    EXPECT_EQ(c.gameLocalDBExpirationTime(), 120.25);
    EXPECT_EQ(c.randomGameList(), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(c.getLastPokeDay("1_2"), 15);
    EXPECT_EQ(c.shortLinkList().at("vantoro://x"), "http://s/1");
    EXPECT_EQ(c.getMessageTypeForUser(), 4);
    EXPECT_FALSE(c.hasRaceAlreadyBeenConsideredForAchievements("1_2", 0));
    EXPECT_FALSE(c.hasSyncronizedAtLeastOnce());
    EXPECT_TRUE(c.shouldSendAppRequests());
    EXPECT_EQ(c.retentionDays(), platform::Value(platform::Value::Array{1, 7, 28}));
}

// The settings file deleted, or emptied to a dictionary with nothing in it (the game's saves
// always hold its keys): the copy of the last good save comes back, in the file's place as
// plistlib reads it, and the player is told.
using ConfigurationFile = MultiplayerTest;
TEST_F(ConfigurationFile, AMissingOrEmptyFileComesBackFromItsCopy) {
    configuracao().setPokeDay("1_2");  // a save: the file and its copy
    const int dia = configuracao().getLastPokeDay("1_2");
    ASSERT_GT(dia, 0);
    const std::string arquivo = MultiplayerConfiguration::filePath().string();
    const struct {
        const char* oque;
        bool apaga;
        std::string dito;
    } casos[] = {
        {"deleted", true, "were missing"},
        {"an empty dictionary", false, "were damaged"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        if (c.apaga) std::filesystem::remove(arquivo);
        else ASSERT_EQ(testsupport::runPython("import plistlib, sys\nplistlib.dump({}, open(sys.argv[1], 'wb'))", {arquivo}).exitCode, 0);
        platform::takeDamageReports();
        MultiplayerConfiguration::resetForTests();
        configuracao().load();
        EXPECT_EQ(configuracao().getLastPokeDay("1_2"), dia);
        EXPECT_EQ(platform::takeDamageReports(),
                  std::vector<std::string>{"Your multiplayer settings " + c.dito +
                                           "; what they held at your last save has been brought back."});
        EXPECT_EQ(std::filesystem::exists(arquivo + ".damaged"), !c.apaga) << "what was there is kept aside";
        const auto lido = testsupport::runPython("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))['lastPokeDay'])", {arquivo});
        EXPECT_EQ(lido.output, "{'1_2': " + std::to_string(dia) + "}\n");
    }
}

// The settings file beside the copy of the last good save, and without one: a key missing (cut
// to one key), a key of another kind (the poke days a number), a text where a day belongs, a
// text of another kind, and a key the game does not know. Only this game writes the copy, and
// only with every key of its kind: beside it, whatever lacks a key or holds one of another kind
// comes back from the copy, the player is told, and the next save writes both. Without a copy,
// a file that lacks keys is an older game's (what it lacks keeps its default), and one that holds
// a key of another kind is loaded with that key at its default (a day of another kind is left out
// of the poke days, the others kept), the player told which; the saves of that run leave the copy
// unwritten. A key the game does not know harms nothing.
TEST_F(ConfigurationFile, ASettingsFileThatIsNotWholeBesideItsCopyComesBackFromIt) {
    const std::string file = MultiplayerConfiguration::filePath().string();
    const std::string copy = file + ".bak0";
    const std::string broughtBack = "Your multiplayer settings were damaged; what they held at your last save has been brought back.";
    const std::string asItWas = "Your multiplayer settings were damaged and no good copy was left: the days you last "
                                "poked each match went back to its default; everything else was kept.";
    const std::string dayLeftOut = "Your multiplayer settings were damaged and no good copy was left: the damaged elements "
                                   "of the days you last poked each match were left out; everything else was kept.";
    const std::string all = "['1_2', '1_3', '1_4']\n";
    const struct {
        const char* what;
        const char* python;  // changes the settings `d`
        bool withCopy;
        int days;            // of the two games poked before, those with a poke day after the load
        std::string told;    // empty: nothing
        std::string saved;   // the games in the file after the next save
        bool copyWritten;    // by that save
    } cases[] = {
        {"cut to one key", "d = {'shouldUseMultiplayer': d['shouldUseMultiplayer']}", true, 2, broughtBack, all, true},
        {"the poke days a number", "d['lastPokeDay'] = 5", true, 2, broughtBack, all, true},
        {"a poke day a text", "d['lastPokeDay']['1_2'] = 'x'", true, 2, broughtBack, all, true},
        {"the tag a number", "d['lastEtag'] = 5", true, 2, broughtBack, all, true},
        {"a key of no setting", "d['later'] = [1, 'two']", true, 2, "", all, true},
        {"cut to one key, no copy", "d = {'shouldUseMultiplayer': d['shouldUseMultiplayer']}", false, 0, "", "['1_4']\n",
         false},
        {"the poke days a number, no copy", "d['lastPokeDay'] = 5", false, 0, asItWas, "['1_4']\n", false},
        {"a poke day a text, no copy", "d['lastPokeDay']['1_2'] = 'x'", false, 1, dayLeftOut, "['1_3', '1_4']\n", false},
        {"a key of no setting, no copy", "d['later'] = [1, 'two']", false, 2, "", all, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : {file, copy, file + ".damaged"}) std::filesystem::remove(path);
        MultiplayerConfiguration::resetForTests();
        configuracao().load();  // a first start: its saves write the copy
        configuracao().setPokeDay("1_2");
        configuracao().setPokeDay("1_3");
        ASSERT_EQ(testsupport::readFile(copy), testsupport::readFile(file));
        ASSERT_EQ(testsupport::runPython(std::string("import plistlib, sys\nf = sys.argv[1]\nd = plistlib.load(open(f, 'rb'))\n") +
                                             c.python + "\nplistlib.dump(d, open(f, 'wb'))",
                                         {file})
                      .exitCode,
                  0);
        if (!c.withCopy) std::filesystem::remove(copy);

        platform::takeDamageReports();
        MultiplayerConfiguration::resetForTests();
        configuracao().load();
        int days = 0;
        for (const char* game : {"1_2", "1_3"}) days += configuracao().getLastPokeDay(game) > 0 ? 1 : 0;
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(platform::takeDamageReports(), c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
        EXPECT_EQ(std::filesystem::exists(file + ".damaged"), !c.told.empty()) << "what was there is kept aside";

        // The next save: the copy follows only what was read whole, or brought back from it.
        configuracao().setPokeDay("1_4");
        if (c.copyWritten) EXPECT_EQ(testsupport::readFile(copy), testsupport::readFile(file));
        else EXPECT_FALSE(std::filesystem::exists(copy));
        const auto saved = testsupport::runPython("import plistlib, sys\nprint(sorted(plistlib.load(open(sys.argv[1], 'rb'))['lastPokeDay']))",
                                                  {file});
        EXPECT_EQ(saved.output, c.saved);
    }
}

TEST_F(Configuration, BookkeepingIsSavedAsItChanges) {
    auto& c = configuracao();
    c.setPokeDay("1_2");
    c.setShortUrl("http://s/9", "vantoro://newgame?id=1&name=A");
    c.setHasCheckNotificationForUserId("77");
    c.insertRaceToBeConsideredInAchievements("1_2", 4);
    EXPECT_TRUE(c.checkIfHasSendNotificationToFriends("77"));
    EXPECT_TRUE(c.hasRaceAlreadyBeenConsideredForAchievements("1_2", 4));
    EXPECT_FALSE(c.hasRaceAlreadyBeenConsideredForAchievements("1_2", 3));

    // Invitations count toward achievements; text and mail only while those are pending.
    c.hasSendAnFB();
    c.hasSendAnFB();
    // The invitations' group opened (the groups before it completed), its text-message
    // achievement done: only the mail one is still pending.
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    conquistas.initialize();
    for (const auto& grupo : conquistas.allAchievementsGroups()) {
        if (grupo->getAchievement("kAchivCreateGameWithEmail")) {
            grupo->setActive(true);
            break;
        }
        if (!grupo->getGroupId()) continue;  // the counters never complete
        for (const auto& conquista : grupo->achievementsList()) conquista->setNumber(conquista->numberNecessaryToComplete());
    }
    for (const auto& pendente : conquistas.getPendingAchievement("kAchivCreateGameWithSMS"))
        pendente->setNumber(pendente->numberNecessaryToComplete());
    ASSERT_FALSE(conquistas.getPendingAchievement("kAchivCreateGameWithEmail").empty());
    c.hasSendAnSMS();
    c.hasSendEmail();
    EXPECT_FALSE(c.hasPendingSMSAchievementCount());
    EXPECT_TRUE(c.hasPendingEmailAchievementCount());
    EXPECT_FALSE(c.hasPendingEmailAchievementCount());
    EXPECT_TRUE(c.hasPendingFBAchievementCount());

    const auto r = testsupport::runPython(kPythonTipos, {MultiplayerConfiguration::filePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* linha : {"lastPokeDay dict [('1_2', 15)]\n",
                              "shortLinkList dict [('vantoro://newgame?id=1&name=A', 'http://s/9')]\n",
                              "userIdsThatAlreadyHaveSendNotification list ['77']\n",
                              "racesConsideredForAchievement dict [('1_2', 4)]\n",
                              "sendSMSOrEmailDictionary dict [('email', 1), ('fb', 2)]\n"})
        EXPECT_NE(r.output.find(linha), std::string::npos) << linha << "\n" << r.output;
    c.removeRaceToBeConsideredInAchievements("1_2");
    EXPECT_FALSE(c.hasRaceAlreadyBeenConsideredForAchievements("1_2", 4));
}

TEST_F(Configuration, TheLevelLimitFollowsStarsVictoriesAndVersions) {
    Records& records = *GameProgress::shared().records;
    auto estrelas = [&](int n) {
        records.reset();
        for (int i = 0; n > 0; ++i, n -= 3) records.setNEstrelas(std::min(n, 3), i % 8 + 1, i / 8 + 1);
    };
    struct Case {
        int estrelas, minhas, deles, versao, limite;
    };
    const Case casos[] = {
        {20, 5, 1000, 1, 6}, {50, 30, 20, 1, 17}, {80, 10, 1000, 1, 23}, {80, 10, 1000, 5, 55},
        {80, 10, 1000, 6, 63}, {80, 1000, 0, 6, 6}, {0, 11, 1000, 1, 17}, {34, 26, 26, 4, 23},
    };
    for (const auto& k : casos) {
        estrelas(k.estrelas);
        ASSERT_EQ(records.nEstrelas(), k.estrelas);
        EXPECT_EQ(configuracao().levelLimitBasedOnStarsAndMyVictories(k.minhas, k.deles, k.versao), k.limite)
            << k.estrelas << " stars, " << k.minhas << " / " << k.deles << ", version " << k.versao;
    }
}

TEST_F(Configuration, TheRotationHoldsEveryIndexOnceAndKeepsItsOrder) {
    auto& c = configuracao();
    c.populateRandomGameList(6);
    auto rotacao = *c.randomGameList();
    std::vector<std::string> ordenada = rotacao;
    std::sort(ordenada.begin(), ordenada.end());
    EXPECT_EQ(ordenada, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));

    // Limit 6 after limit 17: the 18 entries stay; those above 6 go to the end in turn.
    c.populateRandomGameList(17);
    rotacao = *c.randomGameList();
    const auto alvo = std::find_if(rotacao.begin(), rotacao.end(), [](const std::string& e) { return std::stoi(e) <= 6; });
    const auto resposta = c.nextRandomLevelLimit(6);
    EXPECT_EQ(resposta, *alvo);
    std::vector<std::string> esperada(alvo + 1, rotacao.end());
    esperada.insert(esperada.end(), rotacao.begin(), alvo + 1);
    EXPECT_EQ(c.randomGameList(), esperada);

    // A limit above 24 refills the rotation on every call.
    c.nextRandomLevelLimit(39);
    EXPECT_EQ(c.randomGameList()->size(), 40u);
    c.nextRandomLevelLimit(39);
    EXPECT_EQ(c.randomGameList()->size(), 40u);
}

TEST_F(Configuration, ALevelInUseIsPassedOverThreeTimesAndTakenOnTheFourth) {
    auto& c = configuracao();
    c.populateRandomGameList(6);
    const auto rotacao = *c.randomGameList();
    const std::vector<std::string> todos = {"0", "1", "2", "3", "4", "5", "6"};
    // Five draws a call, all in use: calls 1 to 4 answer at random and count the passes.
    for (int chamada = 0; chamada < 4; ++chamada) {
        const int resposta = c.getNextRandomLevel(todos, 0, 0, 1);
        EXPECT_GE(resposta, 0);
        EXPECT_LE(resposta, 6);
    }
    // Twenty draws went round the rotation: its first entry was passed over three times, its
    // last twice.
    EXPECT_EQ(c.removedFromRandomGameList().at(rotacao[0]), "3");
    EXPECT_EQ(c.removedFromRandomGameList().at(rotacao[6]), "2");
    // The fifth call passes the last entry a third time and takes the first on its fourth draw.
    EXPECT_EQ(c.getNextRandomLevel(todos, 0, 0, 1), std::stoi(rotacao[0]));
    EXPECT_EQ(c.removedFromRandomGameList().at(rotacao[0]), "0");
    EXPECT_EQ(c.removedFromRandomGameList().at(rotacao[6]), "3");
    EXPECT_EQ(c.getNextRandomLevel({}, 0, 0, 1), std::stoi(rotacao[1])) << "nothing in use: the next entry";
}

TEST_F(Configuration, FacebookRequestsArePacedByCancelledDialogs) {
    // The log counts the dialogs asked for. (Without a signed-in player each fails later, on the
    // run loop, which this test does not run.)
    testsupport::LogCapture log;
    auto pedidos = [&] { return log.linesWith("the apprequests dialog is asked for").size(); };
    auto& c = configuracao();
    auto tenta = [&](int vezes) {
        for (int i = 0; i < vezes; ++i) c.tryToSendRequestToUser("9", "race me");
    };
    tenta(1);
    EXPECT_EQ(pedidos(), 0u) << "only the A/B group 1 sends requests";
    grupoAB("kABTEST_request_after_race", 1);
    tenta(1);
    ASSERT_EQ(pedidos(), 1u);
    for (int i = 0; i < 3; ++i) c.handleDialogExhibitionFinishedWithSuccessAndCompletedAction(false);
    ASSERT_EQ(c.numberOfCancelPressedOnFacebookRequest(), 3);
    tenta(6);
    EXPECT_EQ(pedidos(), 3u) << "one request in three";
    c.handleDialogExhibitionFinishedWithSuccessAndCompletedAction(true);
    c.handleDialogExhibitionFinishedWithSuccessAndCompletedAction(true);
    tenta(4);
    EXPECT_EQ(pedidos(), 7u) << "one cancellation: every request";
    for (int i = 0; i < 5; ++i) c.handleDialogExhibitionFinishedWithSuccessAndCompletedAction(true);
    EXPECT_EQ(c.numberOfCancelPressedOnFacebookRequest(), 0);
}
