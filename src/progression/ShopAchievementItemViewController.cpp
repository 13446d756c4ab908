/*
 * Drives one shop tile whose outfit is tied to an achievement group, showing it as locked, in
 * progress or ready to use. The tile is created with its view loaded, then told its group, texts,
 * pictures and delegate, and after that each update call redraws it from the ownership, use and
 * price passed in and the group's state in the shared achievements manager. Presses go the other
 * way: the switch and the unlock button end in calls on the shop delegate, and the tile buys
 * nothing itself. The group is looked up by its id, so setAchievementGroup must come before
 * update.
 */
#include "progression/ShopAchievementItemViewController.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/services/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "progression/AchievementGroup.h"
#include "progression/AchievementsManager.h"
#include "progression/ShopViewController.h"
#include "progression/picture_fit.h"

ShopAchievementItemViewController::ShopAchievementItemViewController()
    : ViewController("ShopAchievementItemViewController") {
    outlet("shopTitle", &shopTitle);
    outlet("shopImage", &shopImage);
    // Layout names count from 1 and the arrays from 0, so index 0 binds imgBackgroundAchievement1
    // and index 4 binds imgBackgroundAchievement5. updateScreenInformation uses the same limit of
    // 5, so both loops must change together with the arrays.
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        outlet("imgBackgroundAchievement" + n, &imgBackgroundAchievement[i]);
        outlet("imgCheckedAchievement" + n, &imgCheckedAchievement[i]);
        outlet("lblAchievement" + n, &lblAchievement[i]);
    }
    outlet("btnUnlock", &btnUnlock);
    outlet("lblBuyFor", &lblBuyFor);
    outlet("lblPrice", &lblPrice);
    outlet("useSwitch", &useSwitch);
    outlet("viewBikeLocked", &viewBikeLocked);
    outlet("imgLocked", &imgLocked);
    outlet("lblLockedText", &lblLockedText);
    outlet("lblLockedTextLine2", &lblLockedTextLine2);
    outlet("lblLockedTextLine3", &lblLockedTextLine3);
    outlet("lblLockedTextLine4", &lblLockedTextLine4);
    outlet("viewBikeAchievements", &viewBikeAchievements);
    outlet("btnLike1", &btnLike1);
    action("toggleSwitch", [this] { toggleSwitch(); });
    action("pressedUnlock", [this] { pressedUnlock(); });
    action("goToFacebookQVOPage", [this] { goToFacebookQVOPage(); });
}

std::shared_ptr<ShopAchievementItemViewController> ShopAchievementItemViewController::loadShopItem() {
    auto tile = std::make_shared<ShopAchievementItemViewController>();
    tile->loadViewIfNeeded();
    return tile;
}

// Only stores the values; nothing on screen changes until update runs. With a null delegate
// neither the switch nor the unlock button reaches the shop.
void ShopAchievementItemViewController::setAchievementGroup(const std::string& groupId, const std::string& mainTitle,
                                                            const std::string& image, const std::string& imageInactive,
                                                            ShopDelegate* delegate, bool canUnlock_, PenguinType tipo,
                                                            const std::string& productId) {
    achievementGroupId = groupId;
    strMainTitle = mainTitle;
    imgShop = image;
    imgShopLocked = imageInactive;
    shopDelegate = delegate;
    canUnlock = canUnlock_;
    penguinType = tipo;
    shopItemId = productId;
}

// Ownership is enough by itself: an owned outfit shows as usable even when its group is missing,
// inactive or incomplete.
void ShopAchievementItemViewController::update(bool owned, bool use, const std::map<std::string, std::string>& bought,
                                               const std::string* price) {
    isAchievementUnlocked = owned;
    dictionaryOfBikesBoughtBasedOnAchievementGroup = bought;
    std::shared_ptr<AchievementGroup> group = AchievementsManager::sharedAchievementsManager().getAchievementGroup(achievementGroupId);
    updateScreenInformation(owned, group.get());
    // Owning the outfit also activates its group. The drawing above already treats owned as open,
    // so it does not have to wait for this.
    if (group && !group->isActive() && owned) group->setActive(true);
    if (lblPrice) lblPrice->setText(price ? *price : "---");
    const bool ativo = group && group->isActive();
    auto mostra = [](platform::View* v, bool visivel) {
        if (v) v->setHidden(!visivel);
    };
    if (ativo || owned) {
        mostra(imgLocked, false);
        mostra(viewBikeLocked, false);
        mostra(viewBikeAchievements, true);
        if (shopImage) shopImage->setAlpha(1);
        // An active group opens the tile but does not give the outfit. Until the group is
        // completed or the outfit owned, the switch stays hidden and the purchase shows only if
        // canUnlock is set.
        if ((group && group->isCompleted()) || owned) {
            mostra(btnUnlock, false);
            mostra(lblBuyFor, false);
            mostra(lblPrice, false);
            mostra(useSwitch, true);
            if (useSwitch) useSwitch->setOn(use);
        } else {
            mostra(btnUnlock, canUnlock);
            mostra(lblBuyFor, canUnlock);
            mostra(lblPrice, canUnlock);
            mostra(useSwitch, false);
        }
    } else {
        mostra(viewBikeAchievements, false);
        mostra(viewBikeLocked, true);
        mostra(btnUnlock, canUnlock);
        mostra(useSwitch, false);
        mostra(imgLocked, true);
        if (shopImage) shopImage->setAlpha(0.6f);
        updateLockedText(bought);
    }
    updateLikeFacebookButtons();
}

void ShopAchievementItemViewController::updateScreenInformation(bool owned, AchievementGroup* group) {
    if (shopTitle) shopTitle->setText(strMainTitle);
    const bool aberto = (group && group->isActive()) || owned;
    setImageOfShop(aberto ? imgShop : imgShopLocked);
    const auto lista = group ? group->achievementsList() : std::vector<std::shared_ptr<Achievement>>{};
    // A group of 3 fills rows 0 to 2 and hides rows 3 and 4, while a group of 7 shows its first 5.
    // A null group gives an empty list, which hides all five rows. While the tile is locked each
    // achievement shows a question mark without a tick, so neither its text nor its progress is
    // given away.
    for (int i = 0; i < 5; ++i) {
        if (i < static_cast<int>(lista.size())) {
            if (aberto) updateAchievementText(lista[i]->getDescription(), lista[i]->isCompleted(), i);
            else updateAchievementText("?", false, i);
        } else {
            hideAchievement(i);
        }
    }
}

// Unhides the row as well as filling it, because an earlier draw may have hidden it through
// hideAchievement.
void ShopAchievementItemViewController::updateAchievementText(const std::string& text, bool completed, int i) {
    if (imgBackgroundAchievement[i]) imgBackgroundAchievement[i]->setHidden(false);
    if (lblAchievement[i]) {
        lblAchievement[i]->setHidden(false);
        lblAchievement[i]->setText(text);
    }
    if (imgCheckedAchievement[i]) imgCheckedAchievement[i]->setHidden(!completed);
}

void ShopAchievementItemViewController::hideAchievement(int i) {
    for (platform::View* v : {static_cast<platform::View*>(imgBackgroundAchievement[i]),
                              static_cast<platform::View*>(imgCheckedAchievement[i]),
                              static_cast<platform::View*>(lblAchievement[i])})
        if (v) v->setHidden(true);
}

void ShopAchievementItemViewController::setImageOfShop(const std::string& image) { mostraFiguraAjustada(shopImage, image); }

// Counts the pending achievements that have no group id or whose group id is not a key of bought,
// then takes 2 off without going below 0. With 5 pending and 1 of them bought, n is 4 and the
// result is 2. An unknown group gives -1, which updateLockedText words the same way as 0.
int ShopAchievementItemViewController::numberOfPenguinsToUnlock(const std::map<std::string, std::string>& bought) {
    std::shared_ptr<AchievementGroup> group = AchievementsManager::sharedAchievementsManager().getAchievementGroup(achievementGroupId);
    if (!group) return -1;
    int n = 0;
    for (const auto& pendente : group->getWhichAchievementsPendingToCompleteToUnlockThis()) {
        const auto& id = pendente->getGroupId();
        if (!id || bought.count(*id) == 0) ++n;
    }
    return std::max(0, n - 2);
}

void ShopAchievementItemViewController::updateLockedText(const std::map<std::string, std::string>& bought) {
    const int n = numberOfPenguinsToUnlock(bought);
    if (!lblLockedText || !lblLockedTextLine2) return;
    if (n <= 0) {
        lblLockedText->setText("Win more");
        lblLockedTextLine2->setText("penguins");
        return;
    }
    char texto[32];
    // Here n is at least 1, so even its longest value of 10 digits makes 19 characters and fits
    // the buffer.
    std::snprintf(texto, sizeof texto, "Win %d more", n);
    lblLockedText->setText(texto);
    lblLockedTextLine2->setText(n == 1 ? "penguin" : "penguins");
}

// Reports the switch's present position and does not move it, so pressedUnlock has to flip the
// switch before calling this.
void ShopAchievementItemViewController::toggleSwitch() {
    if (!shopDelegate || !useSwitch) return;
    if (useSwitch->isOn()) shopDelegate->useItem(penguinType);
    else shopDelegate->notUseItem(penguinType);
}

void ShopAchievementItemViewController::pressedUnlock() {
    if (btnUnlock && btnUnlock->isHidden()) {
        if (useSwitch) useSwitch->setOn(!useSwitch->isOn());
        toggleSwitch();
    } else if (shopDelegate) {
        shopDelegate->tryUnlockItem(shopItemId, achievementGroupId);
    }
}

// Hides the button first and shows it again only on the retro group's tile, and only while that
// group holds the like achievement.
void ShopAchievementItemViewController::updateLikeFacebookButtons() {
    if (!btnLike1) return;
    btnLike1->setHidden(true);
    std::shared_ptr<AchievementGroup> group = AchievementsManager::sharedAchievementsManager().getAchievementGroup(achievementGroupId);
    if (achievementGroupId == "kAchivGroupRetroBike" && group && group->getAchievement("kAchivLikeKivoraPage"))
        btnLike1->setHidden(false);
}

void ShopAchievementItemViewController::goToFacebookQVOPage() {
    // The maker's page opens in the desktop's web browser, as every other link of the game; the
    // like counts only once the browser took the page (its opener ended well).
    const auto abriu = [](int status) {
        if (status != 0) {
            platform::logf("shop: the maker's page was not opened (its opener ended with status %d)", status);
            return;
        }
        for (const auto& a : AchievementsManager::sharedAchievementsManager().getPendingAchievement("kAchivLikeKivoraPage"))
            a->addNumber();
    };
    if (!platform::UrlOpener::open(platform::Settings::shared().string("makerPageURL"), {"http", "https"}, abriu))
        platform::logLine("shop: the maker's page was not opened");
    // Runs whether or not the page opened. The tile may be gone after three seconds, so the
    // callback holds only a weak pointer to alive_ and leaves the captured this alone once that
    // can no longer be locked.
    platform::RunLoop::main().after(3.0, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) updateAfterPressedLike();
    });
}

// Redraws the title, picture, texts and ticks with the ownership kept from the last update. The
// unlock button, price and switch stay as they are until update runs again.
void ShopAchievementItemViewController::updateAfterPressedLike() {
    updateLikeFacebookButtons();
    updateScreenInformation(isAchievementUnlocked,
                            AchievementsManager::sharedAchievementsManager().getAchievementGroup(achievementGroupId).get());
}
