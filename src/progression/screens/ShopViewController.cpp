/*
 * Closes a new-outfit screen still held when the shop is destroyed, and looks up groups' outfits
 * in ShopProducts.
 */
#include "progression/screens/ShopViewController.h"

#include "progression/ShopProducts.h"
#include "progression/screens/NewBikeAnimationViewController.h"

ShopViewController::~ShopViewController() {
    if (unlockAnimation) unlockAnimation->close();
}

PenguinType ShopViewController::penguinOfGroup(const std::string& groupId) {
    return ShopProducts::typeOfGroup(groupId);
}

