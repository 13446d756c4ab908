// The multiplayer utilities: pair keys, numbers, short names, guest ids, MD5 texts, link
// queries and checks, names, device descriptions, the multiplayer switch and its alerts, and the
// titles of the alerts that tell of something given up.
#include "Multiplayer/GivenUpAlerts.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "multiplayer_fixture.h"
#include "platform/net/reachability.h"
#include "platform/ui/alert.h"
#include "platform/ui/window.h"
#include "progression/GameProgress.h"
#include "progression/Records.h"

namespace {
using Utilities = MultiplayerTest;
}  // namespace

// The expected keys fix the ordering rule: the smaller id goes first, compared as a number and not
// as text. "77" and "8" give "8_77", though as text "77" would sort first. Ids starting with "b"
// compare by the number after it (b9 before b12) and go before plain numbers, even when their
// number is larger or smaller. The fifteen-digit id needs a comparison wider than 32 bits.
TEST_F(Utilities, PairKeysAreTheSameInBothOrders) {
    const std::tuple<const char*, const char*, const char*> casos[] = {
        {"77", "8", "8_77"},
        {"b12", "b9", "b9_b12"},
        {"123", "b1", "b1_123"},
        {"100001234567890", "99", "99_100001234567890"},
        {"-5", "3", "-5_3"},
        {"5", "5", "5_5"},
    };
    for (const auto& [a, b, chave] : casos) {
        EXPECT_EQ(MultiplayerUtils::getTableItemKey(a, b), chave) << a << " " << b;
        EXPECT_EQ(MultiplayerUtils::getTableItemKey(b, a), chave) << b << " " << a;
    }
    // Surrounding blanks and one leading sign are accepted. The twenty nines exceed 64 bits, so
    // the check cannot rest on a conversion that fails on overflow.
    for (const char* sim : {"123", "-5", "+7", " 42 ", "99999999999999999999"})
        EXPECT_TRUE(MultiplayerUtils::isNumeric(sim)) << sim;
    for (const char* nao : {"", " ", "12a", "b1", "1.5", "-", "1 2"}) EXPECT_FALSE(MultiplayerUtils::isNumeric(nao)) << nao;
}

TEST_F(Utilities, ShortNamesGuestIdsAndDigests) {
    // A name of several words becomes the first word plus the initial of the last, so "Maria"
    // drops out. Runs of blanks count as one separator. "É" takes two bytes in UTF-8, so the
    // initial has to be cut by character, not by byte.
    const std::pair<const char*, const char*> nomes[] = {
        {"  Ana  ", "Ana"},
        {"Ana Maria Silva", "Ana S."},
        {"Ana  Silva", "Ana S."},
        {"\tJoão Émerson\n", "João É."},
        {"", ""},
    };
    for (const auto& [nome, curto] : nomes) EXPECT_EQ(MultiplayerUtils::adjustName(nome), curto) << nome;

    EXPECT_FALSE(MultiplayerUtils::isUserIdOfGuest("b"));
    EXPECT_TRUE(MultiplayerUtils::isUserIdOfGuest("b1"));
    EXPECT_FALSE(MultiplayerUtils::isUserIdOfGuest("B1"));
    EXPECT_FALSE(MultiplayerUtils::isUserIdOfGuest(std::nullopt));

    EXPECT_EQ(MultiplayerUtils::md5FromString("hello"), "5D41402ABC4B2A76B9719D911017C592");
    // The text is put in lower case before hashing, so ids differing only in case share a digest;
    // the digest itself is written in upper case.
    EXPECT_EQ(MultiplayerUtils::md5FromString("HeLLo"), "5D41402ABC4B2A76B9719D911017C592");
    EXPECT_EQ(MultiplayerUtils::md5FromString("ÁRVORE"), MultiplayerUtils::md5FromString("árvore"));
    // Empty or absent text gives no digest at all, not the MD5 of zero bytes, so a caller must
    // check before dereferencing.
    EXPECT_FALSE(MultiplayerUtils::md5FromString(""));
    EXPECT_FALSE(MultiplayerUtils::md5FromString(std::nullopt));
}

TEST_F(Utilities, GameLinkQueries) {
    using Pairs = std::map<std::string, std::string>;
    EXPECT_EQ(MultiplayerUtils::parseQueryString("id=1&name=A%20B&junk"), (Pairs{{"id", "1"}, {"name", "A B"}}));
    // A repeated key keeps its last value, and an empty key is still a key.
    EXPECT_EQ(MultiplayerUtils::parseQueryString("a=1=2&a=3&=4"), (Pairs{{"a", "3"}, {"", "4"}}));
    // Percent escapes are decoded as UTF-8 bytes, but a plus sign stays a plus and does not become
    // a space.
    EXPECT_EQ(MultiplayerUtils::parseQueryString("n=%E2%82%AC+x"), (Pairs{{"n", "€+x"}}));
    // A broken escape, or bytes that end in the middle of a UTF-8 character, costs only its own
    // pair; the rest of the query is still read.
    EXPECT_EQ(MultiplayerUtils::parseQueryString("bad=%zz&half=%E2%82&ok=1"), (Pairs{{"ok", "1"}}));
    EXPECT_TRUE(MultiplayerUtils::parseQueryString("").empty());
}

TEST_F(Utilities, LinksAreCheckedByTheLinkPatternInOnePass) {
    // The rows mark the edges of the pattern: the scheme is in lower case, a hyphen may stand
    // before the dot but not in the path, accented letters pass, and nothing need follow the dot.
    const std::pair<std::string, bool> casos[] = {
        {"http://goo.gl/AbC12", true},   {"http://x.com/a_b", true},  {"http://x.com.", true},
        {"http://-.-", true},            {"http://a|b", true},        {"http://a.b/c/", true},
        {"vantoro://a.b", true},         {"https://a-b.c", true},     {"http://ação.pt/ü", true},
        {"http://x.com/a-b", false},     {"ftp://x.com", false},      {"http://x.com/a b", false},
        {"http://", false},              {"http://a.b/%20", false},   {"vantoro://newgame", false},
        {"HTTP://a.b", false},           {"http://a.b?x=1", false},   {"https://vantoro.com/new/game-x", false},
    };
    for (const auto& [link, valido] : casos) EXPECT_EQ(MultiplayerUtils::isValidUrl(link), valido) << link;
    // A link built to make a backtracking matcher try every split of its host.
    std::string armadilha = "http://";
    for (int i = 0; i < 50000; ++i) armadilha += "a-";
    // The two links differ only at the end, so the refusal comes from the ending and not from the
    // length of 100,000 characters after the scheme.
    EXPECT_FALSE(MultiplayerUtils::isValidUrl(armadilha + "!"));
    EXPECT_TRUE(MultiplayerUtils::isValidUrl(armadilha + ".b"));

    // Empty and blank names pass, so a caller that needs a visible name must check for that
    // itself.
    for (const char* sim : {"Ana_Maria-2 x", "", "   "}) EXPECT_TRUE(MultiplayerUtils::isValidName(sim)) << sim;
    for (const char* nao : {"Ana!", "João", "a\tb", "a.b"}) EXPECT_FALSE(MultiplayerUtils::isValidName(nao)) << nao;
}

TEST_F(Utilities, DeviceSystemAndTime) {
    EXPECT_EQ(MultiplayerUtils::deviceType(), "Phone");
    // This is a copy, so the changes below count only once setCurrent installs it. The empty model
    // then falls back to "ios", and a blank version is treated as missing.
    auto semModelo = platform::DeviceProfile::current();
    semModelo.model.clear();
    semModelo.buildVersion = " ";
    platform::DeviceProfile::setCurrent(semModelo);
    EXPECT_EQ(MultiplayerUtils::deviceType(), "ios");
    EXPECT_EQ(MultiplayerUtils::appVersion(), "unknown");
    EXPECT_FALSE(MultiplayerUtils::iosVersion().empty());
    EXPECT_EQ(MultiplayerUtils::getCurrentTimeAsString(), "2013-05-15T12:00:00Z");
    platform::Reachability::shared().setReachable(true);
    EXPECT_EQ(MultiplayerUtils::internetConnectionType(), "Wi-Fi");
    platform::Reachability::shared().setReachable(false);
    EXPECT_EQ(MultiplayerUtils::internetConnectionType(), "No internet");
    platform::Reachability::shared().setReachable(true);
}

TEST_F(Utilities, TheLevelOfANewTurnComesFromTheRotation) {
    EXPECT_EQ(MultiplayerUtils::getIndexByLevel(1, 1), 0);
    // The index is (world - 1) * 8 + (level - 1), with the level as first argument: level 8 of
    // world 5 gives 4 * 8 + 7 = 39.
    EXPECT_EQ(MultiplayerUtils::getIndexByLevel(8, 5), 39);
    // 40 stars and an opponent with 20 victories: levels up to index 17.
    Records& records = *GameProgress::shared().records;
    // Three stars on each of 14 levels, all of world 1 and then levels 1 to 6 of world 2, make the
    // 42 checked below.
    for (int i = 0; i < 14; ++i) records.setNEstrelas(3, i % 8 + 1, i / 8 + 1);
    ASSERT_EQ(records.nEstrelas(), 42);
    for (int vez = 0; vez < 10; ++vez) {
        configuracao().populateRandomGameList(17);
        // Read before randomLevel runs, so the expectation does not depend on what that call does
        // to the list. An entry of 17 would mean level 17 % 8 + 1 = 2 of world 17 / 8 + 1 = 3.
        const int primeiro = std::stoi(configuracao().randomGameList()->front());
        int fase = 0, mundo = 0;
        MultiplayerUtils::randomLevel(fase, mundo, {}, 20, "1", "2", nullptr);
        EXPECT_EQ(fase, primeiro % 8 + 1);
        EXPECT_EQ(mundo, primeiro / 8 + 1);
    }
}

// One row of a truth table: four inputs, then the expected answer. The rows fit this rule: the
// player's own setting and the remote switch must both be on, along with either the new-user
// switch or an earlier activation.
struct AvailabilityRow {
    bool remoto, novos, jaAtivado, proprio, disponivel;
};

TEST_F(Utilities, TheMultiplayerSwitch) {
    const AvailabilityRow linhas[] = {
        {true, true, false, true, true},    {true, false, false, true, false}, {true, false, true, true, true},
        {false, true, true, true, false},   {true, true, true, false, false},  {false, false, false, false, false},
    };
    for (const auto& l : linhas) {
        RemoteConfig::sharedInstance().multiplayerEnabled = l.remoto;
        RemoteConfig::sharedInstance().multiplayerEnabledForNewUsers = l.novos;
        GameProgress::shared().records->multiplayerWasActivatedInThePast = l.jaAtivado;
        configuracao().setShouldUseMultiplayer(l.proprio);
        EXPECT_EQ(MultiplayerUtils::isMultiplayerModeAvailable(), l.disponivel)
            << l.remoto << l.novos << l.jaAtivado << l.proprio;
        // The separate layout needs its own switch as well as multiplayer, so it is tried both
        // ways on each row.
        RemoteConfig::sharedInstance().useSeparateAchievementsLayout = true;
        EXPECT_EQ(MultiplayerUtils::isUsingSeparateLayoutForShopAndAchievements(), l.disponivel);
        RemoteConfig::sharedInstance().useSeparateAchievementsLayout = false;
        EXPECT_FALSE(MultiplayerUtils::isUsingSeparateLayoutForShopAndAchievements());
    }
    // The progress record keeps that multiplayer was once available.
    RemoteConfig::resetForTests();
    configuracao().setShouldUseMultiplayer(true);
    Records& records = *GameProgress::shared().records;
    // Cleared first, so that the true expected below can only come from toObject, which updates
    // this flag as a side effect of writing the record out.
    records.multiplayerWasActivatedInThePast = false;
    records.toObject();
    EXPECT_TRUE(records.multiplayerWasActivatedInThePast);
}

TEST_F(Utilities, TheTwoAlerts) {
    platform::Window janela;
    MultiplayerUtils::showMultiplayerProblemsPopUp();
    ASSERT_NE(janela.topAlert(), nullptr);
    EXPECT_EQ(janela.topAlert()->title(), "Multiplayer Maintenance");
    EXPECT_EQ(janela.topAlert()->message(),
              "Multiplayer is temporarily unavailable for maintenance purposes. Please try again later.");
    EXPECT_EQ(janela.topAlert()->buttonTitles(), std::vector<std::string>{"Ok"});
    EXPECT_EQ(janela.topAlert()->delegate, nullptr);
    // The first alert is dismissed and the loop run on before the second is shown, so the checks
    // that follow read the new alert.
    ASSERT_TRUE(janela.topAlert()->clickButton(0));
    loop.advance(1.0);
    MultiplayerUtils::showMultiplayerLockedPopup();
    ASSERT_NE(janela.topAlert(), nullptr);
    EXPECT_EQ(janela.topAlert()->title(), "Multiplayer is locked");
    EXPECT_EQ(janela.topAlert()->message(), "Complete a few races on single player to unlock multiplayer!");
}

// `vantoro match` ends a match at an alert that tells of something given up: every title of the
// one table of them, and no other alert of the models or the flow.
TEST(GivenUpAlerts, EveryTitleOfTheTableAndNoOtherAlert) {
    for (const char* titulo : multiplayerflow::kGivenUpTitles) {
        SCOPED_TRACE(titulo);
        EXPECT_TRUE(multiplayerflow::tellsOfSomethingGivenUp(titulo));
        // One trailing space is enough to be refused: titles must match whole, not by prefix.
        EXPECT_FALSE(multiplayerflow::tellsOfSomethingGivenUp(std::string(titulo) + " "));
    }
    // Adding one of these titles to the table would make this loop fail. The empty string guards
    // against a match that accepts a missing title.
    for (const char* outro : {"Problem connecting", "Max number of games", "Already in a game", "New game",
                              "Go to multiplayer", "Turn not saved", "Match going on", ""}) {
        SCOPED_TRACE(outro);
        EXPECT_FALSE(multiplayerflow::tellsOfSomethingGivenUp(outro));
    }
}
