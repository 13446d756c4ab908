#include "progression/screens/ShopViewController.h"

#include "base/SharedHook.h"
#include "progression/ShopProducts.h"
#include "progression/screens/NewBikeAnimationViewController.h"

ShopViewController::~ShopViewController() {
    if (unlockAnimation) unlockAnimation->close();
}

PenguinType ShopViewController::penguinOfGroup(const std::string& groupId) {
    return ShopProducts::typeOfGroup(groupId);
}

std::string ShopViewController::currentUserName() {
    const auto s = readHook<ShopHook>();
    std::optional<std::string> name = s->currentUserName ? s->currentUserName() : std::nullopt;
    return name.value_or("Player");
}

bool ShopViewController::isUsingSeparateLayoutForShopAndAchievements() {
    const auto s = readHook<ShopHook>();
    return s->isUsingSeparateLayoutForShopAndAchievements && s->isUsingSeparateLayoutForShopAndAchievements();
}

bool ShopViewController::isInMultiplayer() {
    const auto s = readHook<ShopHook>();
    return s->isInMultiplayer && s->isInMultiplayer();
}
