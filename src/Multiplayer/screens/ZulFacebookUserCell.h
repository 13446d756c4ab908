// ZulFacebookUserCell: one row of the friends list: the friend's picture and name, a status line
// and a play button ("I am ready!") or, in invite mode, an invite button ("Invite me!", hidden
// once the friend is invited). The row's look follows its place in the list. Rows come from the
// layout file of ZulFacebookUserCellViewController (CellViewController.h). Main thread.
// Depends on: the social facade (short names), platform ui.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "Multiplayer/screens/CellViewController.h"
#include "social/ZulFacebookUser.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

class ZulFacebookUserCellEventListener {
public:
    virtual ~ZulFacebookUserCellEventListener() = default;
    virtual void handleActionButtonWasPressed(const std::string& userId) {}
};

class ZulFacebookUserCell : public platform::TableViewCell {
public:
    struct Outlets {
        platform::Label* facebookUserNameLabel = nullptr;
        platform::ImageView* facebookSquarePictureImageButton = nullptr;
        platform::Button* actionButton = nullptr;
        platform::ImageView* backgroundImageButton = nullptr;
        platform::ImageView* actionImageButton = nullptr;
        platform::Label* statusTextLabel = nullptr;
    };

    const char* typeName() const override { return "ZulFacebookUserCell"; }
    static void registerLayoutType();
    static std::shared_ptr<ZulFacebookUserCell> load();
    static void registerOutlets(CellViewController<ZulFacebookUserCell>& owner, Outlets& outlets);
    void takeOutlets(const Outlets& outlets) { o = outlets; }
    const Outlets& outlets() const { return o; }

    void setUserId(const std::string& userId, const std::optional<std::string>& Name, ZulFacebookUser::Picture Image,
                   ZulFacebookUserCellEventListener* AndEventListener, bool IsFirst, bool IsLast, bool IsOnInviteMode,
                   bool hasAlreadyInvited);
    void setUserImage(ZulFacebookUser::Picture image);
    // The row's button (and a tap on the row).
    void actionButtonWasPressed();
    const std::string& userId() const { return userCellId; }

private:
    Outlets o;
    std::string userCellId;
    ZulFacebookUserCellEventListener* eventListener = nullptr;  // not retained
};

using ZulFacebookUserCellViewController = CellViewController<ZulFacebookUserCell>;
