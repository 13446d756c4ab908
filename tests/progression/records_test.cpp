// Records' rules: a new record, the stars that open worlds and multiplayer, the
// plays-since-last-star counter, bad indexes and their analytics events, plays of worlds 5 to 8,
// the upgrade of best times that were never set, the interstitials version, the reminder texts
// and the daily streak of the loader.
#include <gtest/gtest.h>

#include <functional>

#include "progression_fixture.h"

namespace {

using platform::Value;

// Checks the progress store through its getters and through the flat array it saves to and loads
// from. Tests of live behaviour start from records.reset(); tests of loading take a neutral array
// from arrayAtual, overwrite fixed positions and pass it to inicia, which runs the upgrades and
// the daily streak. Bonus stars and fish live in the shop object that the records point to, so
// effects on them are set or read there.
class RecordsTest : public progtest::ProgressionTest {
protected:
    // A stored progress array of the current format with every value at its neutral state,
    // except what `muda` changes.
    Value arrayAtual(const std::function<void(Value::Array&)>& muda = {}) {
        // A separate Records object keeps the fixture's own records untouched. The array comes
        // from the real save code, so its length and positions follow the current format.
        Records modelo(&loja);
        modelo.reset();
        Value::Array a = modelo.toObject().asArray();
        if (muda) muda(a);
        return Value(std::move(a));
    }
};

TEST_F(RecordsTest, NewRecordIsLockedWithoutStarsOrTimes) {
    records.reset();
    for (int mundo = 1; mundo <= 8; ++mundo) {
        EXPECT_EQ(records.nEstrelasMundo(mundo), 0);
        for (int fase = 1; fase <= 8; ++fase) {
            EXPECT_FALSE(records.isUnlockedFase(fase, mundo));
            EXPECT_EQ(records.melhorTempoFase(fase, mundo), 60.0f);
        }
    }
    EXPECT_EQ(records.nActive, 1);
    EXPECT_TRUE(records.shouldAskRating);
    EXPECT_EQ(records.interstitialsConfigurationWhenFirstOpened, -1);
    // World and level locks are separate: world 1 is open with 0 stars although its levels all
    // answered locked above.
    EXPECT_TRUE(records.isUnlockedMundo(1));
    EXPECT_FALSE(records.isUnlockedMundo(2));
    EXPECT_EQ(records.toObject().size(), 271u);
}

TEST_F(RecordsTest, StarsIncludingBoughtOnesOpenWorldsAndMultiplayer) {
    records.reset();
    // The star count comes first, then level and world. Three levels with 3 stars and one with 2
    // give 11, one short of the 12 that open world 2.
    for (int fase = 1; fase <= 3; ++fase) records.setNEstrelas(3, fase, 1);
    records.setNEstrelas(2, 4, 1);  // 11 stars
    EXPECT_FALSE(records.isUnlockedMundo(2));
    EXPECT_TRUE(records.isMultiplayerUnlocked());  // more than 8
    loja.estrelasBonus = 1;
    EXPECT_EQ(records.nEstrelas(), 12);
    EXPECT_TRUE(records.isUnlockedMundo(2));
    EXPECT_FALSE(records.isUnlockedMundo(3));
    EXPECT_EQ(records.needNEstrelasToUnlockMundo(8), 136);

    records.reset();
    // The bonus belongs to the shop, so it is cleared by hand. Left at 1, it would bring the total
    // to 4 × 2 + 1 = 9 and past the limit of 8 that this part tests from below.
    loja.estrelasBonus = 0;
    for (int fase = 1; fase <= 4; ++fase) records.setNEstrelas(2, fase, 6);  // 8 stars in world 6
    EXPECT_FALSE(records.isMultiplayerUnlocked());
    // A new player drawn into the unlocked group of the test.
    ZoraduvAROverEvedeza& testesAB = ZoraduvAROverEvedeza::sharedABTestManager();
    testesAB.setNewUserOfApp(true);
    testesAB.processGroupForTest("kABTEST_unlockMultiplayer", 1, false, platform::Json{{"1", 100}});
    EXPECT_TRUE(records.isMultiplayerUnlocked());
}

TEST_F(RecordsTest, RisingStarsClearThePlaysSinceTheLastStar) {
    records.reset();
    records.setNEstrelas(1, 3, 2);
    for (int i = 0; i < 4; ++i) records.jogouFase(3, 2);
    EXPECT_EQ(records.vezesJogadasDesdeUltimaEstrelaFase(3, 2), 4);
    records.setNEstrelas(1, 3, 2);  // not higher: kept
    EXPECT_EQ(records.vezesJogadasDesdeUltimaEstrelaFase(3, 2), 4);
    // Going from 1 to 2 stars clears this counter, while the total of plays is a separate count
    // and stays at 4.
    records.setNEstrelas(2, 3, 2);
    EXPECT_EQ(records.vezesJogadasDesdeUltimaEstrelaFase(3, 2), 0);
    EXPECT_EQ(records.vezesJogadasFase(3, 2), 4);
    EXPECT_EQ(records.vezesJogadas(), 4);

    // Worlds 5 to 8 count no plays and say nothing about it.
    records.setNEstrelas(2, 1, 6);
    records.jogouFase(1, 7);
    EXPECT_EQ(records.vezesJogadasFase(1, 6), -1);
    // Each of the eight levels answers -1 and the world adds them up, so -8 must not be taken for
    // a real count of plays.
    EXPECT_EQ(records.vezesJogadasMundo(5), -8);
    EXPECT_EQ(quantosEventos(), 0u);
}

TEST_F(RecordsTest, BadIndexesAreReportedAndAnsweredNeutrally) {
    records.reset();
    struct Case {
        std::function<int()> chamada;
        const char* evento;
        int resposta;
    };
    // Calls that return nothing are wrapped to answer 0 or to read the state afterwards, which
    // shows that a bad level wrote nothing to world 1. A bad level answers 0; a bad world answers
    // 1 for the unlock checks, 0 for the star values and -1 for the play counts.
    const Case casos[] = {
        {[&] { return records.nEstrelasFase(9, 1); }, "Erro: Index fase 9 is out of range (nEstrelasFase)", 0},
        {[&] { return records.nEstrelasFase(1, 0); }, "Erro: Index mundo 0 is out of range (nEstrelasFase)", 0},
        {[&] { records.setNEstrelas(3, 0, 1); return records.nEstrelasMundo(1); },
         "Erro: Index fase 0 is out of range (setNEstrelas)", 0},
        {[&] { records.setNEstrelas(3, 1, 9); return 0; }, "Erro: Index mundo 9 is out of range (setNEstrelasFase)", 0},
        {[&] { return int(records.isUnlockedFase(-1, 1)); }, "Erro: Index fase -1 is out of range (isUnlockedFase)", 0},
        {[&] { return int(records.isUnlockedFase(1, 12)); }, "Erro: Index mundo 12 is out of range (isUnlockedFase)", 1},
        {[&] { records.setUnlocked(true, 9, 1); return 0; }, "Erro: Index fase 9 is out of range (setUnlockede)", 0},
        {[&] { records.setUnlocked(true, 1, 9); return 0; }, "Erro: Index mundo 9 is out of range (setUnlockedFase)", 0},
        {[&] { return int(records.isUnlockedMundo(9)); }, "Erro: Index mundo 9 is out of range (isUnlockedMundo)", 1},
        {[&] { return records.needNEstrelasToUnlockMundo(0); }, "Erro: Index mundo 0 is out of range (needNEstrelas)", 0},
        {[&] { records.jogouFase(0, 1); return records.vezesJogadasMundo(1); },
         "Erro: Index fase 0 is out of range (jogouFase)", 0},
        {[&] { records.jogouFase(1, 0); return 0; }, "Erro: Index mundo 0 is out of range (jogouFase)", 0},
        {[&] { return records.vezesJogadasFase(9, 2); }, "Erro: Index fase 9 is out of range (vezesJogadasFase)", 0},
        {[&] { return records.vezesJogadasFase(1, 9); }, "Erro: Index mundo 9 is out of range (vezesJogadasFase)", -1},
        {[&] { return records.vezesJogadasDesdeUltimaEstrelaFase(9, 1); },
         "Erro: Index fase 9 is out of range (vezesJogadasDesdeUltima)", 0},
        {[&] { return records.vezesJogadasDesdeUltimaEstrelaFase(1, -3); },
         "Erro: Index mundo -3 is out of range (vezesJogadasDesdeUltima)", -1},
    };
    for (const Case& c : casos) {
        const size_t antes = quantosEventos();
        EXPECT_EQ(c.chamada(), c.resposta) << c.evento;
        const auto novos = eventosDesde(antes);
        // Calling front() on an empty list is undefined, so a missing event ends the test here.
        ASSERT_FALSE(novos.empty()) << c.evento;
        EXPECT_EQ(novos.front(), c.evento);
    }
}

TEST_F(RecordsTest, BestTimesNeverSetAreResetOnLoad) {
    // Best times of 0 in worlds 1 to 5 (an old file): every time back to 60 s, and the
    // leaderboard explanation is shown again.
    records.inicia(arrayAtual([](Value::Array& a) {
        // Worlds 1 to 4 keep their 4 × 8 = 32 times at 136 to 167, but world 5 has its eight at
        // 233 to 240, hence two loops.
        for (int i = 136; i < 168; ++i) a[i] = Value(0.0);
        for (int i = 233; i < 241; ++i) a[i] = Value(0.0);
        a[168] = Value(true);
        // World 6 starts at 241, so level 5 is at 245. This time was really set, which shows that
        // the reset is not limited to the zeros.
        a[240 + 5] = Value(12.5);  // world 6, level 5: reset too
    }));
    EXPECT_EQ(records.melhorTempoFase(1, 1), 60.0f);
    EXPECT_EQ(records.melhorTempoFase(5, 6), 60.0f);
    EXPECT_FALSE(records.mostrouPopupGameCenter);
}

TEST_F(RecordsTest, InterstitialsVersionIsANumberAndTakenOnlyWhileUnset) {
    records.inicia(arrayAtual([](Value::Array& a) { a[269] = Value(5); }));
    EXPECT_EQ(records.interstitialsConfigurationWhenFirstOpened, 5);
    // A value of -1 stands for unset. The stored 5 therefore wins over the 7 offered here, while
    // the second object, loaded with -1, takes 7 and then refuses 8.
    records.setinterstitialsConfigurationWhenFirstOpenedIfNecessary(7);
    EXPECT_EQ(records.interstitialsConfigurationWhenFirstOpened, 5);

    Records outro(&loja);
    outro.inicia(arrayAtual([](Value::Array& a) { a[269] = Value(-1); }));
    EXPECT_EQ(outro.interstitialsConfigurationWhenFirstOpened, -1);
    outro.setinterstitialsConfigurationWhenFirstOpenedIfNecessary(7);
    outro.setinterstitialsConfigurationWhenFirstOpenedIfNecessary(8);
    EXPECT_EQ(outro.interstitialsConfigurationWhenFirstOpened, 7);
}

TEST_F(RecordsTest, MultiplayerSeenOnceStaysSeen) {
    records.reset();
    EXPECT_FALSE(records.toObject()[268].asBool());
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(true);
    // The array is built once while the switch is on. It still reads true after the switch goes
    // off, so the entry is not a plain copy of the switch.
    EXPECT_TRUE(records.toObject()[268].asBool());
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(false);
    EXPECT_TRUE(records.toObject()[268].asBool());
}

TEST_F(RecordsTest, ReminderTextsCountWorldsOneToSix) {
    records.reset();
    // Worlds 1 to 6 have 6 × 8 = 48 levels. The text first counts levels without a star and, once
    // there are none, those below 3 stars.
    EXPECT_EQ(records.getNotificationMessage(), "Let's beat the 48 levels that are missing!");
    for (int mundo = 1; mundo <= 6; ++mundo)
        for (int fase = 1; fase <= 8; ++fase) records.setNEstrelas(1, fase, mundo);
    // A lower value is stored too: going from 1 star back to 0 makes this the single level not
    // beaten.
    records.setNEstrelas(0, 8, 6);
    EXPECT_EQ(records.getNotificationMessage(), "Let's beat the only level that is missing!");
    records.setNEstrelas(1, 8, 6);
    EXPECT_EQ(records.getNotificationMessage(), "Let's get 3 stars on the 48 levels that are missing!");
    for (int mundo = 1; mundo <= 6; ++mundo)
        for (int fase = 1; fase <= 8; ++fase) records.setNEstrelas(3, fase, mundo);
    records.setNEstrelas(2, 1, 1);
    EXPECT_EQ(records.getNotificationMessage(),
              "Let's get 3 stars on the only level that is missing to clear the game!!");
    records.setNEstrelas(3, 1, 1);
    EXPECT_EQ(records.getNotificationMessage(), "Let's race!");  // worlds 7 and 8 do not count
}

TEST_F(RecordsTest, StreakOfTheLoaderFollowsTheCalendar) {
    // Stored last day -> today (15 May): the streak and the fish granted at load.
    struct Case {
        int dia, mes, dias;
        int diasDepois, peixes;
    };
    // A new shop holds 3 fish. In the first row a streak of 6 becomes 7 and brings 7 + 1 = 8 fish,
    // 11 in all; after a gap the old 6 is dropped and the streak of 1 brings 2.
    const Case casos[] = {
        {14, 5, 6, 7, 3 + 8},  // the day before: one more day, streak + 1 fish
        {15, 5, 6, 6, 3},      // the same day: nothing
        {13, 5, 6, 1, 3 + 2},  // a day missed: a new streak of 1, 2 fish
        {0, 0, 0, 1, 3 + 2},   // never checked
    };
    for (const Case& c : casos) {
        ShopState outraLoja;
        Records r(&outraLoja);
        // The rows share one window, so alerts are counted relative to the number before this
        // load.
        const size_t alertas = window->alertCount();
        r.inicia(arrayAtual([&](Value::Array& a) {
            a[265] = Value(c.dia);
            a[266] = Value(c.mes);
            a[267] = Value(c.dias);
        }));
        EXPECT_EQ(r.diasSeguidos, c.diasDepois) << c.dia << "/" << c.mes;
        EXPECT_EQ(outraLoja.estoqueDePeixes, c.peixes) << c.dia << "/" << c.mes;
        // The alert tells the fish granted (the remote switch is off by default).
        if (c.peixes == 3) {
            EXPECT_EQ(window->alertCount(), alertas);
        } else {
            ASSERT_EQ(window->alertCount(), alertas + 1);
            EXPECT_EQ(window->topAlert()->message(),
                      "You just won " + std::to_string(c.peixes - 3) +
                          " super fishes!\n Come back tomorrow for an even bigger prize!");
        }
        EXPECT_EQ(r.ultimoDia, 15);
        EXPECT_EQ(r.ultimoMes, 5);
    }
    // The later day and month come first, then the earlier ones. No year is passed, so the turn
    // from 31 December to 1 January must be recognised from day and month alone.
    EXPECT_TRUE(Records::dia(1, 3, 28, 2));
    EXPECT_FALSE(Records::dia(1, 3, 27, 2));
    EXPECT_TRUE(Records::dia(1, 6, 30, 5));
    EXPECT_TRUE(Records::dia(1, 1, 31, 12));
    EXPECT_FALSE(Records::dia(1, 1, 30, 12));
}

}  // namespace
