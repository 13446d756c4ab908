/*
 * Decides after a cleared level whether the bonus wheel is due and, if so, presents it and stores
 * the showing. The static entry point rules out players who own all three penguins, then builds a
 * fresh manager that loads the last date, the showing count and the remote level list. The count
 * doubles as the index into that list, so each showing moves the wait on to the next entry. Date
 * and count are written back together once the wheel has been presented.
 */
#include "progression/screens/BonusRoundToViewManager.h"

#include <cstdio>
#include <memory>

#include "base/screens/VantoroViewController.h"
#include "base/ZulFileSaver.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/device/device_profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/screens/BonusRoundViewController.h"
#include "progression/GameProgress.h"
#include "services/analytics/GameAnalytics.h"
#include "services/remote_config/RemoteConfig.h"

// With no shop the ownership test is skipped and the wheel can still appear.
bool BonusRoundToViewManager::showBonusRoundOnTopOfController(VantoroViewController* controller, int fase, int mundo) {
    // 1. Nothing left to sell at a discount.
    if (const Shop* loja = GameProgress::shared().shop;
        loja && loja->comprouKidsMode && loja->comprouSuperPenguin && loja->comprouMagicPenguin)
        return false;
    // 2-4.
    BonusRoundToViewManager gerente;
    // Turns world and level into one running number, eight levels to a world: level 4 of world 2
    // is 4 + 8 * 1 = 12. Worlds and levels count from 1.
    if (!gerente.showBonusRoundAfterFinishedLevel(fase + 8 * (mundo - 1))) return false;
    gerente.showBonusRoundOnTopOfController(controller);
    return true;
}

BonusRoundToViewManager::BonusRoundToViewManager() {
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    // A stored value that is not a string leaves the date unset, which counts as not shown today.
    if (const platform::Value data = store.object(kLastTimeShowedKey); data.isString())
        lastTimeShowedBonusRound = data.asString();
    numberOfTimesShowedBonusRound = static_cast<int>(store.integer(kNumberOfTimesKey));
    levelsToShowBonusRound = RemoteConfig::sharedInstance().bonusRoundLevelsToShowBonus;
}

bool BonusRoundToViewManager::showBonusRoundAfterFinishedLevel(int nivel) const {
    if (alreadyShowedBonusRoundToday()) return false;
    // An exhausted list yields -1, which is below any real level, so this one comparison also
    // covers that case.
    return getLevelToShowBonusRound() <= nivel;
}

// With the list {12, 28}, count 0 gives 12, count 1 gives 28 and count 2 gives -1. An empty list
// gives -1 from the start, and a negative count is kept from indexing the vector.
int BonusRoundToViewManager::getLevelToShowBonusRound() const {
    if (numberOfTimesShowedBonusRound >= 0 &&
        numberOfTimesShowedBonusRound < static_cast<int>(levelsToShowBonusRound.size()))
        return levelsToShowBonusRound[static_cast<size_t>(numberOfTimesShowedBonusRound)];
    return -1;
}

// Uses the device's time zone, so the day changes at the player's local midnight. Zero padding
// gives each date one spelling, such as 20240307 for 7 March 2024.
std::string BonusRoundToViewManager::getDateAsString() {
    const platform::DateParts d =
        platform::localDateParts(platform::calendarNow(), platform::DeviceProfile::current().timeZone);
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d%02d%02d", d.year, d.month, d.day);
    return texto;
}

bool BonusRoundToViewManager::alreadyShowedBonusRoundToday() const {
    // Tests for equality, not order: any other stored date, even a later one, allows a new
    // showing.
    return lastTimeShowedBonusRound && *lastTimeShowedBonusRound == getDateAsString();
}

// Does no check of its own; the caller must already have found the wheel due.
void BonusRoundToViewManager::showBonusRoundOnTopOfController(VantoroViewController* controller) {
    lastTimeShowedBonusRound = getDateAsString();
    ++numberOfTimesShowedBonusRound;
    GameAnalytics::sendEvent("[BonusRound] ShowBonusRound");
    VantoroViewController::addToController<BonusRoundViewController>(controller);
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    store.setString(kLastTimeShowedKey, *lastTimeShowedBonusRound);
    store.setInteger(kNumberOfTimesKey, numberOfTimesShowedBonusRound);
    store.synchronize();
}
