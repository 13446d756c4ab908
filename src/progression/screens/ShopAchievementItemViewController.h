// ShopAchievementItemViewController: one outfit tile of the shop's strip: the outfit's picture
// and title, up to five achievements of its group with check marks, and by state the switch
// that puts the outfit in use, an unlock-now button with its price, or a locked face telling
// how many more penguins must be won first. The Retro group's tile also carries the button to
// the maker's page, which counts as an achievement. Layout:
// assets/ui/ShopAchievementItemViewController.json and its "iPad" variant (a tile keeps its size on
// a four-inch phone). Main thread only.
// Depends on: the achievements, the shop (ShopDelegate), platform ui.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"
#include "progression/PenguinType.h"

class AchievementGroup;
class ShopDelegate;
namespace platform {
class Button;
class ImageView;
class Label;
class Switch;
}  // namespace platform

class ShopAchievementItemViewController : public platform::ViewController {
public:
    ShopAchievementItemViewController();
    static std::shared_ptr<ShopAchievementItemViewController> loadShopItem();

    void setAchievementGroup(const std::string& groupId, const std::string& mainTitle, const std::string& image,
                             const std::string& imageInactive, ShopDelegate* delegate, bool canUnlock,
                             PenguinType penguinType, const std::string& shopItemId);
    void update(bool owned, bool use, const std::map<std::string, std::string>& penguinsBought,
                const std::string* price);
    void updateScreenInformation(bool owned, AchievementGroup* group);
    void updateAchievementText(const std::string& text, bool completed, int index);
    void hideAchievement(int index);
    void setImageOfShop(const std::string& image);
    int numberOfPenguinsToUnlock(const std::map<std::string, std::string>& penguinsBought);
    void updateLockedText(const std::map<std::string, std::string>& penguinsBought);
    void toggleSwitch();
    void pressedUnlock();
    void updateLikeFacebookButtons();
    void goToFacebookQVOPage();
    void updateAfterPressedLike();

    std::string achievementGroupId, strMainTitle, imgShop, imgShopLocked, shopItemId;
    ShopDelegate* shopDelegate = nullptr;
    bool canUnlock = false;
    PenguinType penguinType = 0;
    bool isAchievementUnlocked = false;
    std::map<std::string, std::string> dictionaryOfBikesBoughtBasedOnAchievementGroup;

    platform::Label* shopTitle = nullptr;
    platform::ImageView* shopImage = nullptr;
    platform::ImageView* imgBackgroundAchievement[5] = {};
    platform::ImageView* imgCheckedAchievement[5] = {};
    platform::Label* lblAchievement[5] = {};
    platform::Button* btnUnlock = nullptr;
    platform::Label* lblBuyFor = nullptr;
    platform::Label* lblPrice = nullptr;
    platform::Switch* useSwitch = nullptr;
    platform::View* viewBikeLocked = nullptr;
    platform::ImageView* imgLocked = nullptr;
    platform::Label* lblLockedText = nullptr;
    platform::Label* lblLockedTextLine2 = nullptr;
    platform::Label *lblLockedTextLine3 = nullptr, *lblLockedTextLine4 = nullptr;  // fixed texts of the layout
    platform::View* viewBikeAchievements = nullptr;
    platform::Button* btnLike1 = nullptr;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
