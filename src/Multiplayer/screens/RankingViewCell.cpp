/*
 * Fills one ranking row: load makes the cell from its layout, registerOutlets names the views to
 * bind, and the setters write into those the layout supplied, skipping null ones.
 */
#include "Multiplayer/screens/RankingViewCell.h"


void RankingViewCell::registerLayoutType() { RankingCellViewController::registerCellType("RankingViewCell"); }

std::shared_ptr<RankingViewCell> RankingViewCell::load() {
    registerLayoutType();
    return RankingCellViewController::loadCell("RankingCellViewController");
}

void RankingViewCell::registerOutlets(CellViewController<RankingViewCell>& owner, Outlets& o) {
    owner.outlet("imgRanking", &o.imgRanking);
    owner.outlet("lblName", &o.lblName);
    owner.outlet("lblWins", &o.lblWins);
    owner.outlet("imgPositionOnRanking", &o.imgPositionOnRanking);
}

void RankingViewCell::setRankingUnit(const RankingUnit& unit, bool, bool, int position) {
    // 1.
    if (o.lblName) o.lblName->setText(unit.name);
    if (o.lblWins) o.lblWins->setText(std::to_string(unit.value));
    // 2. The trophies of the first three places.
    if (!o.imgPositionOnRanking) return;
    static const char* const kTacas[] = {"multi_taca-1.png", "multi_taca-2.png", "multi_taca-3.png"};
    // Positions count from 0 and index kTacas directly: position 1 shows multi_taca-2.png, while 3
    // or a negative value hides the image and never reads the array.
    const bool comTaca = position >= 0 && position < 3;
    o.imgPositionOnRanking->setHidden(!comTaca);
    if (comTaca) o.imgPositionOnRanking->setImageName(kTacas[position]);
}

void RankingViewCell::setPhoto(std::shared_ptr<const platform::Image> photo) {
    if (!o.imgRanking) return;
    o.imgRanking->setPicture(photo);
    // Without a photo the avatar image takes the place of the null picture just set.
    if (!photo) o.imgRanking->setImageName(kAvatar);
}
