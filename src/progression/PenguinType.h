// PenguinType: the penguin outfits and play modes, as the shop sells them and the game core
// races them. 1 to 4 are sold in the shop; 5 to 13 are unlocked by the achievement groups and
// have store products too.
#pragma once

using PenguinType = int;
enum : PenguinType {
    kPenguinClassic = 0,
    kPenguinKidsMode = 1,
    kPenguinSuper = 2,
    kPenguinGirl = 3,
    kPenguinMagic = 4,
    kPenguinSoldier = 5,
    kPenguinNinja = 6,
    kPenguinGreaser = 7,
    kPenguinZombie = 8,
    kPenguinPunk = 9,
    kPenguinViking = 10,
    kPenguinFirefighter = 11,
    kPenguinBearSuit = 12,
    kPenguinSpaceman = 13,
};
