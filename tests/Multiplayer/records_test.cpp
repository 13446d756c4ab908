// The match records and their rules: the state of a turn and of a match, the win rule, the
// turn roll, ties, pokes, comments, replacing a run and a guest's move to another account.
#include "Multiplayer/SerializedClassesHelper.h"
#include "multiplayer_fixture.h"

namespace {

using MatchRecords = MultiplayerTest;

const std::string kA = "100";  // creates the matches
const std::string kB = "200";  // is invited

std::shared_ptr<MultiplayerGame> novoJogo(bool doPontoDeVistaDoCriador) {
    auto turno = std::make_shared<GameTurn>(1, 3, 1, 0.0f, 0.0f, kA, 0, 0);
    return std::make_shared<MultiplayerGame>("100_200", User(kA, "Ana Maria Silva"), User(kB, "Bruno Costa"), turno,
                                             nullptr, doPontoDeVistaDoCriador, 0, 0, true, 1, 0);
}

// The same match as the other device sees it after reading it from the cloud.
std::shared_ptr<MultiplayerGame> vistoPor(const MultiplayerGame& jogo, const std::string& usuario) {
    auto item = itemDeTextos(SerializedClassesHelper::createDictionaryFromGame(jogo));
    return SerializedClassesHelper::deserializeGame(item, usuario);
}

// Ends a race of the local player as the flow does: the win rule, then the roll.
void corre(MultiplayerGame& jogo, float tempo, int amostras = 5) {
    jogo.finishedRace(tempo, corridaDe(amostras), 2, std::nullopt, false);
    jogo.adjustGameWithGameList({}, 0);
}

}  // namespace

struct TurnRow {
    bool criador, meu, deles, abertoPorMim, viu, anterior;
    int estado;
};

TEST_F(MatchRecords, TheStateOfATurnFollowsWhoHasRacedIt) {
    const TurnRow linhas[] = {
        // previous turn
        {true, false, false, true, false, true, 0},
        {true, false, true, true, false, true, 0},
        {true, true, false, true, false, true, 1},
        {false, false, true, false, false, true, 0},
        {false, false, false, false, false, true, 1},
        {false, true, false, false, false, true, 1},
        {true, true, true, true, false, true, 2},
        {false, true, true, true, false, true, 2},
        {true, true, true, true, true, true, 3},
        {true, true, true, false, false, true, 3},
        // current turn
        {true, false, false, true, false, false, 0},
        {false, false, false, false, false, false, 1},
        {false, false, true, false, false, false, 0},
        {true, true, false, true, false, false, 1},
        {true, true, true, false, false, false, 1},
    };
    for (const auto& l : linhas) {
        const std::string eu = l.criador ? kA : kB;
        GameTurn t(1, 1, 1, 0, 0, l.abertoPorMim ? eu : std::string("outro"), 0, 0);
        (l.criador ? t.creatorPoints : t.oponnentPoints) = l.meu ? corridaDe(2) : RacePoints{};
        (l.criador ? t.oponnentPoints : t.creatorPoints) = l.deles ? corridaDe(2) : RacePoints{};
        EXPECT_EQ(t.getCurrentState(l.criador, eu, l.viu, l.anterior), l.estado)
            << "creator " << l.criador << " mine " << l.meu << " theirs " << l.deles << " opened by me "
            << l.abertoPorMim << " seen " << l.viu << " previous " << l.anterior;
    }
}

// A creates the match, then both devices play it through the cloud item, as in the life of a
// match: each row is the state on A's device and on B's device.
TEST_F(MatchRecords, AMatchGoesThroughItsStatesOnBothDevices) {
    auto a = novoJogo(true);
    auto b = vistoPor(*a, kB);
    EXPECT_EQ(a->getCurrentState(), 0);
    EXPECT_EQ(b->getCurrentState(), 1);
    EXPECT_EQ(a->getTies(), 0);

    corre(*a, 30.0f);  // A races turn 1 (no roll: B has not raced)
    b = vistoPor(*a, kB);
    EXPECT_EQ(a->getCurrentState(), 1);
    EXPECT_EQ(b->getCurrentState(), 0);
    EXPECT_EQ(b->getOtherUserPoints().size(), 5u);  // B races against A's ghost
    EXPECT_EQ(a->biggerTurn, nullptr);

    corre(*b, 25.0f);  // B wins turn 1 and opens turn 2
    ASSERT_NE(b->biggerTurn, nullptr);
    EXPECT_EQ(b->minorTurn->turn, 1);
    EXPECT_EQ(b->biggerTurn->turn, 2);
    EXPECT_EQ(b->biggerTurn->turnCreatorId, kB);
    EXPECT_EQ(b->getMyWins(), 1);
    EXPECT_EQ(b->getCurrentState(), 0);  // races again, without a ghost
    EXPECT_TRUE(b->getOtherUserPoints().empty());
    a = vistoPor(*b, kA);
    EXPECT_EQ(a->getCurrentState(), 1);

    corre(*b, 20.0f);  // B races turn 2
    a = vistoPor(*b, kA);
    EXPECT_EQ(b->getCurrentState(), 1);
    EXPECT_EQ(a->getCurrentState(), 2);  // A watches turn 1 first
    EXPECT_TRUE(a->shoudUseMinorTurn());
    a->sawVideozinho = true;
    EXPECT_EQ(a->getCurrentState(), 0);  // then races against B's ghost of turn 2
    EXPECT_FALSE(a->shoudUseMinorTurn());
    EXPECT_EQ(a->getOtherUserPoints().size(), 5u);

    corre(*a, 19.0f);  // A wins turn 2 and opens turn 3
    EXPECT_EQ(a->minorTurn->turn, 2);
    EXPECT_EQ(a->biggerTurn->turn, 3);
    EXPECT_EQ(a->biggerTurn->turnCreatorId, kA);
    EXPECT_EQ(a->getMyWins(), 1);
    EXPECT_EQ(a->getOpponnentWins(), 1);
    EXPECT_EQ(a->getCurrentState(), 0);
    EXPECT_EQ(vistoPor(*a, kB)->getCurrentState(), 1);
}

struct WinRow {
    const char* caso;
    float deles, meu;
    int minhasVitorias, vitoriasDeles;
};

TEST_F(MatchRecords, TheWinRuleComparesTheSecondRaceWithTheFirst) {
    const WinRow linhas[] = {
        {"both failed", -7.25f, -3.0f, 0, 0},
        {"theirs failed", -7.25f, 40.0f, 1, 0},
        {"mine failed, however short", 40.0f, -0.5f, 0, 1},
        {"failed against a very long finish", 3000.0f, -1.0f, 0, 1},
        {"lower time", 30.0f, 29.999f, 1, 0},
        {"higher time", 30.0f, 30.001f, 0, 1},
        {"equal times go to the second racer", 30.0f, 30.0f, 1, 0},
        // Compared as the match keeps them, to the thousandth (the first time came through the
        // cloud so; the second goes there so).
        {"equal at the thousandth", 30.0f, 30.0004f, 1, 0},
        {"a hair faster, equal as kept", 30.0004f, 30.0003f, 1, 0},
    };
    for (const auto& l : linhas) {
        auto a = novoJogo(true);
        a->finishedRace(l.deles, corridaDe(3), 1, std::nullopt, false);
        auto b = vistoPor(*a, kB);
        b->finishedRace(l.meu, corridaDe(3), 1, std::nullopt, false);
        EXPECT_EQ(b->getMyWins(), l.minhasVitorias) << l.caso;
        EXPECT_EQ(b->getOpponnentWins(), l.vitoriasDeles) << l.caso;
        b->adjustGameWithGameList({}, 0);
        EXPECT_NE(b->biggerTurn, nullptr) << l.caso << ": the turn rolls whatever the result";
    }
}

TEST_F(MatchRecords, TimesThatTravelledThroughTheCloudTieAtAThousandth) {
    // The opponent's 41.2376 s arrives as "41.238": a local 41.238 ties and wins, and so does
    // 41.2385 (kept as "41.238", as the opponent will see it); 41.2386 ("41.239") loses.
    for (const auto& [meu, ganho] : {std::pair{41.238f, true}, std::pair{41.2385f, true}, std::pair{41.2386f, false}}) {
        auto a = novoJogo(true);
        a->finishedRace(41.2376f, corridaDe(3), 1, std::nullopt, false);
        auto b = vistoPor(*a, kB);
        EXPECT_EQ(b->getOtherTime(), 41.238f);
        b->finishedRace(meu, corridaDe(3), 1, std::nullopt, false);
        EXPECT_EQ(b->getMyWins(), ganho ? 1 : 0) << meu;
    }
}

TEST_F(MatchRecords, TheRollOpensTheNextTurnOnALevelWithinTheLimit) {
    auto a = novoJogo(true);
    a->minorTurn->creatorPoints = corridaDe(2);
    a->adjustGameWithGameList({}, 0);
    EXPECT_EQ(a->biggerTurn, nullptr) << "one side has not raced: no roll";

    a->minorTurn->oponnentPoints = corridaDe(2);
    for (int turno = 2; turno <= 40; ++turno) {
        a->adjustGameWithGameList({}, 0);
        ASSERT_NE(a->biggerTurn, nullptr);
        EXPECT_EQ(a->biggerTurn->turn, turno);
        EXPECT_EQ(a->minorTurn->turn, turno == 2 ? 1 : turno - 1);
        // An opponent with no victories keeps the new levels to indices 0 to 6.
        EXPECT_EQ(a->biggerTurn->getWorld(), 1);
        EXPECT_GE(a->biggerTurn->getLevel(), 1);
        EXPECT_LE(a->biggerTurn->getLevel(), 7);
        EXPECT_EQ(a->biggerTurn->creatorTime, 0.0f);
        EXPECT_TRUE(a->biggerTurn->creatorPoints.empty());
        EXPECT_FALSE(a->biggerTurn->creatorComments.has_value());
        a->biggerTurn->creatorPoints = corridaDe(1);
        a->biggerTurn->oponnentPoints = corridaDe(1);
    }
}

TEST_F(MatchRecords, TiesCountTheTurnsNobodyWon) {
    auto jogo = novoJogo(true);
    EXPECT_EQ(jogo->getTies(), 0);
    jogo->minorTurn->turn = 2;
    jogo->creatorWins = jogo->oponnentWins = 1;
    EXPECT_EQ(jogo->getTies(), 0);
    jogo->minorTurn->turn = 3;
    jogo->creatorWins = jogo->oponnentWins = 0;
    EXPECT_EQ(jogo->getTies(), 2);
}

// "It is a tie!" on both devices: the turn counts as a tie on both sides as soon as it rolls.
TEST_F(MatchRecords, ATurnBothRunsFailedCountsAsATieOnBothSides) {
    auto a = novoJogo(true);
    corre(*a, -5.0f);  // A's run of turn 1 failed
    auto b = vistoPor(*a, kB);
    corre(*b, -3.0f);  // and B's: nobody wins, turn 2 opens
    EXPECT_EQ(b->getTies(), 1);
    EXPECT_EQ(vistoPor(*b, kA)->getTies(), 1);
    corre(*b, 40.0f);  // B races turn 2 at once; A watches turn 1, then wins turn 2
    a = vistoPor(*b, kA);
    a->sawVideozinho = true;
    corre(*a, 38.0f);
    EXPECT_EQ(a->getMyWins(), 1);
    EXPECT_EQ(a->getTies(), 1);
    corre(*a, -1.0f);  // turn 3: both fail again
    b = vistoPor(*a, kB);
    b->sawVideozinho = true;
    corre(*b, -2.0f);
    EXPECT_EQ(b->getTies(), 2);
    EXPECT_EQ(vistoPor(*b, kA)->getTies(), 2);
}

TEST_F(MatchRecords, APreviousTurnBothRacedWithoutACurrentTurnIsNothingToDo) {
    auto jogo = novoJogo(true);
    jogo->minorTurn->creatorPoints = corridaDe(2);
    jogo->minorTurn->oponnentPoints = corridaDe(2);
    EXPECT_EQ(jogo->getCurrentState(), 3);
}

TEST_F(MatchRecords, APokeBlocksPokesForTheRestOfThatDayOfTheMonth) {
    auto jogo = novoJogo(true);
    EXPECT_TRUE(jogo->canShowPoke());
    jogo->didPoke();
    EXPECT_FALSE(jogo->canShowPoke());
    relogio.set(platform::referenceFromLocal(2013, 5, 15, 23, 59, 59, "UTC"));
    EXPECT_FALSE(jogo->canShowPoke());
    relogio.set(platform::referenceFromLocal(2013, 5, 16, 0, 0, 0, "UTC"));
    EXPECT_TRUE(jogo->canShowPoke());
    relogio.set(platform::referenceFromLocal(2013, 6, 15, 9, 0, 0, "UTC"));
    EXPECT_FALSE(jogo->canShowPoke()) << "only the day of the month is kept";
    // A race counts as a poke.
    auto outro = novoJogo(false);
    outro->gameId = "100_300";
    outro->finishedRace(10.0f, corridaDe(1), 0, std::nullopt, false);
    EXPECT_FALSE(outro->canShowPoke());
}

TEST_F(MatchRecords, NamesAndComments) {
    User semNome("b77", std::nullopt);
    EXPECT_EQ(semNome.getName(), "Zuziza Varoz");
    User u("1", "  Maria  da Silva Santos ");
    EXPECT_EQ(u.getName(), "Maria S.");
    u.setName(std::nullopt);
    EXPECT_EQ(u.getName(), "Maria S.");

    auto jogo = novoJogo(true);
    jogo->finishedRace(12.0f, corridaDe(2), 1, "boa!", false);
    jogo->finishedRace(11.0f, corridaDe(3), 1, std::nullopt, true);
    EXPECT_EQ(jogo->minorTurn->creatorComments, "boa!") << "no comment keeps the turn's comment";
    jogo->updateComment("de novo");
    EXPECT_EQ(jogo->minorTurn->creatorComments, "de novo");
    EXPECT_EQ(jogo->getMyComments(), "de novo");
}

TEST_F(MatchRecords, ReplacingTheOwnRunUndoesItsResult) {
    auto a = novoJogo(true);
    a->finishedRace(30.0f, corridaDe(3), 1, std::nullopt, false);
    auto b = vistoPor(*a, kB);
    b->finishedRace(35.0f, corridaDe(3), 1, std::nullopt, false);  // B loses
    ASSERT_EQ(b->getOpponnentWins(), 1);
    b->finishedRace(29.0f, corridaDe(4), 2, std::nullopt, true);  // and replaces it with a win
    EXPECT_EQ(b->getOpponnentWins(), 0);
    EXPECT_EQ(b->getMyWins(), 1);
    EXPECT_EQ(b->minorTurn->oponnentTime, 29.0f);
    EXPECT_EQ(b->minorTurn->oponnentPoints.size(), 4u);
    // Nothing to replace: no run of the player's own.
    auto novo = novoJogo(false);
    novo->finishedRace(20.0f, corridaDe(2), 1, std::nullopt, true);
    EXPECT_TRUE(novo->minorTurn->oponnentPoints.empty());
    EXPECT_EQ(novo->getMyVersion(), 1);
}

TEST_F(MatchRecords, AGuestMovingToFacebookKeepsHisMatches) {
    auto jogo = novoJogo(true);
    jogo->creatorUser = User("b9", "Guest");
    jogo->minorTurn->turnCreatorId = "b9";
    EXPECT_FALSE(jogo->areBothUsersFromFacebook());
    jogo->convertFromUser(User("b9", std::nullopt), User("300", "Ana Lima"));
    EXPECT_EQ(jogo->creatorUser.getUserId(), "300");
    EXPECT_EQ(jogo->gameId, "200_300");
    EXPECT_EQ(jogo->minorTurn->turnCreatorId, "300");
    EXPECT_TRUE(jogo->areBothUsersFromFacebook());
}
