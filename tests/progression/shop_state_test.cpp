// The shop's state: its array and encrypted user-defaults entries saved and restored, short
// arrays, purchases that survive a short array, a lost progress file or an unreadable entry,
// and the outfit in use; every product of the table kept and worn.
#include <gtest/gtest.h>

#include "platform/crypto/encoding.h"
#include "progression/ShopProducts.h"
#include "progression_fixture.h"
#include "support/python.h"

namespace {

using platform::Value;

class ShopStateTest : public progtest::ProgressionTest {
protected:
    // The shop array of `n` elements: the first n of a full one with every flag set.
    static Value arrayDaLoja(size_t n) {
        Value::Array a{Value(true), Value(true), Value(true), Value(true), Value(9), Value(4), Value(false),
                       Value(false), Value(true), Value(30), Value(5), Value(true), Value(true),
                       Value(Value::Dict{{"dedozedezoz.brazil", Value("$1.99")}})};
        a.resize(n);
        return Value(std::move(a));
    }
};

TEST_F(ShopStateTest, SavedAndRestoredStateComesBackWhole) {
    loja.reset();
    loja.comprouSuperPenguin = loja.comprouNoAds = loja.comprouMagicPenguin = true;
    loja.estoqueDePeixes = 12;
    loja.estrelasBonus = 3;
    loja.gasto = 99;
    loja.levelsPlayed = 6;
    loja.dictionaryOfPrices["dedozedezoz.sahara"] = "$0.99";
    loja.comprouZombiePenguin = loja.comprouVikingPenguin = true;
    loja.comprouHawaii = loja.comprouFlyingMountains = true;
    loja.usePenguin(kPenguinViking);
    loja.livesRemaining = 4;
    const Value array = loja.toArray();
    ASSERT_EQ(array.size(), 14u);

    ShopState restaurada;
    restaurada.inicia(array);
    EXPECT_TRUE(restaurada.comprouSuperPenguin && restaurada.comprouNoAds && restaurada.comprouMagicPenguin);
    EXPECT_FALSE(restaurada.comprouPenguinGirl || restaurada.comprouKidsMode);
    EXPECT_EQ(restaurada.estoqueDePeixes, 12);
    EXPECT_EQ(restaurada.estrelasBonus, 3);
    EXPECT_EQ(restaurada.gasto, 99);
    EXPECT_EQ(restaurada.levelsPlayed, 6);
    EXPECT_EQ(restaurada.dictionaryOfPrices, loja.dictionaryOfPrices);
    // From the user-defaults store, not the array.
    EXPECT_TRUE(restaurada.comprouZombiePenguin && restaurada.comprouVikingPenguin);
    EXPECT_FALSE(restaurada.comprouSoldierPenguin);
    EXPECT_FALSE(restaurada.checkIfWorldIsBought(2));
    EXPECT_TRUE(restaurada.checkIfWorldIsBought(5) && restaurada.checkIfWorldIsBought(6));
    EXPECT_EQ(restaurada.getCurrentlyUsedPenguin(), kPenguinViking);
    EXPECT_EQ(restaurada.livesRemaining, 4);
    EXPECT_EQ(restaurada.waitingToOffer, "nada");

    // All 24 entries are there, encrypted: a plain reading finds no archive.
    for (const std::string& chave : ShopState::chavesGuardadas()) {
        EXPECT_TRUE(store.object(chave).isData()) << chave;
        EXPECT_TRUE(ZulFileSaver::recoverObjectWithKey(chave, false).isNull()) << chave;
    }
    EXPECT_EQ(ShopState::chavesGuardadas().front(), "comprouSoldierPenguin");
    EXPECT_EQ(ShopState::chavesGuardadas().back(), "livesRemaining");
}

TEST_F(ShopStateTest, StoredEntriesDecryptWithOpensslAndDecodeWithPlistlib) {
    loja.reset();
    loja.comprouRainbow = true;
    loja.livesRemaining = 5;
    loja.toArray();
    const std::string keyHex = platform::hexEncode(*ZulFileSaver::getEncryptDecryptKey());
    auto check = testsupport::runPython(R"(
import plistlib, subprocess, sys
prefs = plistlib.load(open(sys.argv[1], 'rb'))
def value(key):
    plain = subprocess.run(['openssl', 'enc', '-d', '-aes-256-cbc', '-K', sys.argv[2], '-iv', '0' * 32],
                           input=prefs[key], capture_output=True, check=True).stdout
    a = plistlib.loads(plain)
    return a['$objects'][a['$top']['root'].data]
print(value('comprouRainbow'), value('comprouBrazil'), value('livesRemaining'), end='')
)", {store.path().string(), keyHex});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "True False 5");
}

TEST_F(ShopStateTest, ShortArraysReadWhatTheyHold) {
    struct Case {
        size_t n;
        bool magic;
        size_t precos;
        int peixes;
        bool evento;
    };
    const Case casos[] = {
        {0, false, 0, 0, true},  {10, false, 0, 0, true}, {11, false, 0, 9, false},
        {12, false, 0, 9, false}, {13, true, 0, 9, false}, {14, true, 1, 9, false},
    };
    for (const Case& c : casos) {
        const size_t antes = quantosEventos();
        ShopState s;
        s.inicia(arrayDaLoja(c.n));
        EXPECT_EQ(s.comprouMagicPenguin, c.magic) << c.n;
        EXPECT_EQ(s.useMagicPenguin, c.magic) << c.n;
        EXPECT_EQ(s.dictionaryOfPrices.size(), c.precos) << c.n;
        EXPECT_EQ(s.estoqueDePeixes, c.peixes) << c.n;
        const auto novos = eventosDesde(antes);
        EXPECT_EQ(std::count(novos.begin(), novos.end(), "Erro: Loja faltando elementos"), c.evento ? 1 : 0) << c.n;
    }
}

TEST_F(ShopStateTest, PurchasesSurviveAShortArrayALostProgressAndAnUnreadableEntry) {
    loja.reset();
    loja.comprouSahara = loja.comprouNinjaPenguin = true;
    loja.toArray();

    // A damaged shop array reads no field from it, but the purchases kept outside it stay.
    ShopState curta;
    curta.inicia(arrayDaLoja(4));
    EXPECT_TRUE(curta.checkIfWorldIsBought(2));
    EXPECT_TRUE(curta.comprouNinjaPenguin);

    // A new game (no progress file) on this device still owns them, and saving keeps them.
    ShopState nova;
    Records novo(&nova);
    novo.reset();
    EXPECT_TRUE(nova.checkIfWorldIsBought(2));
    novo.toObject();
    EXPECT_EQ(ZulFileSaver::recoverObjectWithKey("comprouSahara", true), Value(true));

    // An entry that cannot be read (bytes under another key) reads as NO but is not overwritten.
    store.setData("comprouBrazil", std::string(32, '\x5a'));
    ShopState outra;
    outra.inicia(arrayDaLoja(14));
    EXPECT_FALSE(outra.checkIfWorldIsBought(3));
    outra.toArray();
    EXPECT_EQ(store.data("comprouBrazil"), std::string(32, '\x5a'));
    outra.comprouBrazil = true;  // bought again: now there is a value to keep
    outra.toArray();
    EXPECT_EQ(ZulFileSaver::recoverObjectWithKey("comprouBrazil", true), Value(true));
}

TEST_F(ShopStateTest, OneOutfitInUseByPrecedence) {
    loja.useKidsMode = loja.useSuperPenguin = true;
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinKidsMode);
    loja.usePenguin(kPenguinSuper);
    EXPECT_FALSE(loja.useKidsMode);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSuper);
    loja.useItem(kPenguinSpaceman);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinSpaceman);
    loja.notUseItem(kPenguinSpaceman);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinClassic);
    loja.usePenguin(kPenguinMagic);
    loja.usePenguin(0);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinClassic);
    loja.setUsage(true, 14);
    loja.setUsage(true, 0);
    EXPECT_EQ(loja.getCurrentlyUsedPenguin(), kPenguinClassic);

    EXPECT_EQ(ShopState::getPenguinName(7), "Quiffo Dozivuz");
    EXPECT_EQ(ShopState::getPenguinName(14), "Dozivuz");
    EXPECT_EQ(ShopState::getPenguinName(-1), "Dozivuz");
    EXPECT_EQ(ShopState::getPenguinRecommendedInGamePopupImage(4), "shop_magic.png");
    EXPECT_EQ(ShopState::getPenguinRecommendedInGamePopupImage(9), "shop_kids.png");
    loja.comprouSahara = loja.comprouFlyingMountains = true;
    EXPECT_FALSE(loja.checkIfWorldIsBought(1));
    EXPECT_FALSE(loja.checkIfWorldIsBought(7));
}

// Every lasting product of the product table is the player's for good: bought (and, an outfit or
// mode, worn) in one game, it alone comes back from the stored form, still worn. No two products
// share a flag.
TEST_F(ShopStateTest, EveryLastingProductOfTheTableIsKeptAndWorn) {
    const auto& products = ShopProducts::table();
    for (size_t i = 0; i < products.size(); ++i)
        for (size_t j = i + 1; j < products.size(); ++j) {
            if (products[i].bought) EXPECT_NE(products[i].bought, products[j].bought) << products[j].id;
            if (products[i].inUse) EXPECT_NE(products[i].inUse, products[j].inUse) << products[j].id;
        }
    int seen = 0;
    for (const ShopProducts::Product& p : products) {
        if (!p.bought) continue;
        SCOPED_TRACE(p.id);
        ++seen;
        for (const std::string& key : ShopState::chavesGuardadas()) store.removeObject(key);
        ShopState game;
        game.reset();
        game.*(p.bought) = true;
        if (p.type != kPenguinClassic) game.usePenguin(p.type);
        EXPECT_EQ(game.getCurrentlyUsedPenguin(), p.type);

        ShopState restored;
        restored.inicia(game.toArray());
        for (const ShopProducts::Product& q : products)
            if (q.bought) EXPECT_EQ(restored.*(q.bought), q.bought == p.bought) << q.id;
        EXPECT_EQ(restored.getCurrentlyUsedPenguin(), p.type);
        if (p.world) EXPECT_TRUE(restored.checkIfWorldIsBought(p.world));
    }
    EXPECT_EQ(seen, 4 + 1 + 5 + 9);  // the penguin cards, no-ads, the worlds, the outfits
}

}  // namespace
