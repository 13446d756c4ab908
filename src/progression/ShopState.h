// The shop's state: everything the player has bought or chosen (outfits, play modes, worlds,
// the outfit in use, no-ads), the fish stock, the bought bonus stars, the lives and the
// money-spent score, and its stored form. The shop with its purchase engine, Shop (the
// application delegate's controladorLoja, whose screen is ShopViewController), is built on this
// class; the rest of the game reads and changes the state through it.
//
// Stored form: the 14-entry shop array inside the progress array (entry 135 of
// "nometres.plist"), and 24 encrypted user-defaults entries (ZulFileSaver) for the newer
// outfit and world flags and the lives, rewritten with every save of the progress file.
//
// Bought outfits and worlds are never lost to a damaged or short stored array, nor to an entry
// that cannot be read back (say, after its key changed): such an entry is left as stored until
// the game has a real value to put there.
// Main thread only.
// Depends on: base (ZulFileSaver), platform storage (Value), ShopProducts (each outfit's and
// world's flags).
#pragma once
#include <map>
#include <set>
#include <string>

#include "platform/storage/kept_entries.h"
#include "platform/storage/plist_value.h"
#include "progression/PenguinType.h"

class ShopState {
public:
    ShopState() = default;
    virtual ~ShopState() = default;
    ShopState(const ShopState&) = delete;
    ShopState& operator=(const ShopState&) = delete;

    // --- Stored in the shop array ----------------------------------------------------------
    bool comprouSuperPenguin = false;
    bool comprouPenguinGirl = false;
    bool comprouKidsMode = false;
    bool comprouNoAds = false;
    int estoqueDePeixes = 0;  // fish stock: super boosts the player can fire
    int estrelasBonus = 0;    // bought stars, added to the earned ones
    bool useSuperPenguin = false;
    bool usePenguinGirl = false;
    bool useKidsMode = false;
    int gasto = 0;            // money-spent score
    int levelsPlayed = 0;     // the offers' level counter
    bool comprouMagicPenguin = false;
    bool useMagicPenguin = false;
    std::map<std::string, std::string> dictionaryOfPrices;  // product id -> price text

    // --- Stored in the user-defaults store ---------------------------------------------------
    bool comprouSoldierPenguin = false, comprouZombiePenguin = false, comprouSpacemanPenguin = false,
         comprouBearSuitPenguin = false, comprouPunkPenguin = false, comprouGreaserPenguin = false,
         comprouNinjaPenguin = false, comprouFirefighterPenguin = false, comprouVikingPenguin = false;
    bool useSoldierPenguin = false, useZombiePenguin = false, useSpacemanPenguin = false,
         useBearSuitPenguin = false, usePunkPenguin = false, useGreaserPenguin = false, useNinjaPenguin = false,
         useFirefighterPenguin = false, useVikingPenguin = false;
    bool comprouSahara = false, comprouBrazil = false, comprouRainbow = false, comprouHawaii = false,
         comprouFlyingMountains = false;
    int livesRemaining = 0;  // lives bought, shown on the game screen

    // --- Not stored ----------------------------------------------------------------------------
    std::string waitingToOffer = "nada";      // product to offer at the next level end
    std::string kProdutoOferecido = "nada";   // product of the offer last made
    bool offerCountdownActive = false;        // the offer countdown flag

    // --- Stored form -----------------------------------------------------------------------------
    // The 14-entry shop array; also rewrites the 24 user-defaults entries, encrypted, in order.
    platform::Value toArray();
    // Restores the shop from its stored array at start-up.
    void inicia(const platform::Value& array);
    // The shop of a new game: 3 fish, 1 life.
    void reset();
    // The table of the shop array's entries, in order: what each holds, the values the game
    // writes there, and what it goes back to (a new game's) when it cannot be read.
    static const std::vector<platform::KeptEntry>& storedEntries();
    // The shop array of a new game, as the table's defaults give it.
    static platform::Value newGameArray();

    void setEstoqueDePeixes(int n) { estoqueDePeixes = n; }

    // --- Outfit in use ---------------------------------------------------------------------------
    // Makes `tipo` the only outfit in use (0, or a number outside 1-13: the classic penguin).
    void usePenguin(PenguinType tipo);
    // Sets or clears one use flag; types outside 1-13 are ignored.
    void setUsage(bool usage, PenguinType forPenguin);
    // Clears every use flag (the classic penguin), without a refresh.
    void clearUsage();
    // The outfit in use, by the game's precedence; 0 when none is set.
    PenguinType getCurrentlyUsedPenguin() const;
    void useItem(PenguinType tipo) { usePenguin(tipo); }
    void notUseItem(PenguinType tipo) { setUsage(false, tipo); }

    // Whether world 2 to 6 was bought; NO for any other number.
    bool checkIfWorldIsBought(int mundo) const;

    static std::string getPenguinName(PenguinType tipo);
    static std::string getPenguinRecommendedInGamePopupImage(PenguinType tipo);

    // The user-defaults keys, in the order they are written.
    static const std::vector<std::string>& chavesGuardadas();

    // --- The offers after levels, as the game core reaches them ---------------------------------
    // The shop screen schedules its offers here; the model offers nothing.
    // After every cleared single-player level; YES when an offer was scheduled.
    virtual bool clearedFase(int fase, int mundo, bool isDisplayingPopup) { return false; }
    // After every single-player game over; YES when an offer was scheduled.
    virtual bool gameOverFase(int fase, int mundo) { return false; }
    // When a super boost spends the last fish.
    virtual void ranOutOfFish() {}

protected:
    // Steps of the purchase engine and the shop screen; the state alone does nothing here.
    // initShop: a new empty listener list.
    virtual void initShop() {}
    // After a restore or a reset: payment-queue observer, price request, outfit cards.
    virtual void preparaLojaAposCarregar() {}
    // The shop screen's refresh (which also saves the progress file).
    virtual void update() {}

private:
    struct Entry;
    static const std::vector<Entry>& entradas();
    // Reads the user-defaults entries (all, or only the outfit and world purchases).
    void recuperaEntradasGuardadas(bool soCompras);
    bool* flagDeUso(PenguinType tipo);
    const bool* flagDeUso(PenguinType tipo) const;

    bool entradasLidas_ = false;
    // Entries present in the store that could not be read back: not overwritten while the
    // game's value for them is still the default.
    std::set<std::string> entradasIlegiveis_;
};
