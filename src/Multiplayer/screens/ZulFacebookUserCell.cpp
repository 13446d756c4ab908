/*
 * Fills a friend's row and reports its button. The layout's owner binds the outlets and ties the
 * button's action to the cell; setUserId then stores the id and the listener which that action
 * needs, and sets the texts and pictures. Before setUserId has run the listener is null and a
 * press does nothing.
 */
#include "Multiplayer/screens/ZulFacebookUserCell.h"

#include "social/ZulFacebookManager.h"

void ZulFacebookUserCell::registerLayoutType() { ZulFacebookUserCellViewController::registerCellType("ZulFacebookUserCell"); }

std::shared_ptr<ZulFacebookUserCell> ZulFacebookUserCell::load() {
    registerLayoutType();
    return ZulFacebookUserCellViewController::loadCell("ZulFacebookUserCellViewController");
}

void ZulFacebookUserCell::registerOutlets(CellViewController<ZulFacebookUserCell>& owner, Outlets& o) {
    owner.outlet("facebookUserNameLabel", &o.facebookUserNameLabel);
    owner.outlet("facebookSquarePictureImageButton", &o.facebookSquarePictureImageButton);
    owner.outlet("actionButton", &o.actionButton);
    owner.outlet("backgroundImageButton", &o.backgroundImageButton);
    owner.outlet("actionImageButton", &o.actionImageButton);
    owner.outlet("statusTextLabel", &o.statusTextLabel);
    owner.rowAction("actionButtonWasPressed", &ZulFacebookUserCell::actionButtonWasPressed);
}

void ZulFacebookUserCell::setUserId(const std::string& userId, const std::optional<std::string>& name,
                                    ZulFacebookUser::Picture image, ZulFacebookUserCellEventListener* listener, bool first,
                                    bool last, bool inviteMode, bool alreadyInvited) {
    userCellId = userId;
    eventListener = listener;
    // Without a name the label keeps the text it already has.
    if (name && o.facebookUserNameLabel) o.facebookUserNameLabel->setText(ZulFacebookManager::adjustUserName(*name));
    setUserImage(std::move(image));
    // Both flags together are tested first, because the only row of a list is first and last at
    // once. One row gets PDMulti_player-unico.png; three rows get topo, meio and final in that
    // order.
    if (o.backgroundImageButton)
        o.backgroundImageButton->setImageName(first && last ? "PDMulti_player-unico.png"
                                              : first       ? "PDMulti_barra-topo.png"
                                              : last        ? "PDMulti_barra-final.png"
                                                            : "PDMulti_barra-meio.png");
    if (inviteMode) {
        if (o.actionImageButton) o.actionImageButton->setImageName("PDMulti_invite.png");
        if (o.statusTextLabel) o.statusTextLabel->setText("Invite me!");
        // alreadyInvited counts in invite mode alone; the play branch leaves the visibility of
        // image and button untouched.
        if (o.actionImageButton) o.actionImageButton->setHidden(alreadyInvited);
        if (o.actionButton) o.actionButton->setHidden(alreadyInvited);
    } else {
        if (o.actionImageButton) o.actionImageButton->setImageName("PDMulti_bt-play.png");
        if (o.statusTextLabel) o.statusTextLabel->setText("I am ready!");
    }
}

void ZulFacebookUserCell::setUserImage(ZulFacebookUser::Picture image) {
    // A null picture is ignored, so the image already in the row stays until a real one arrives.
    if (image && o.facebookSquarePictureImageButton) o.facebookSquarePictureImageButton->setPicture(std::move(image));
}

void ZulFacebookUserCell::actionButtonWasPressed() {
    // The listener gets the id and not the cell, so it has to look the friend up itself.
    if (eventListener) eventListener->handleActionButtonWasPressed(userCellId);
}
