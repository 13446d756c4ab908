// ZulFacebookListenerRelay: stands in for a screen as the listener of social requests that may
// answer after the screen has gone (the facade keeps its listeners unretained until each request
// answers). The screen makes one, hands it out in place of itself and detaches it when it goes;
// a detached relay swallows late answers. Relays are kept for the run (one small object per
// screen).
// Main thread.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"

class ZulFacebookListenerRelay final : public ZulFacebookManagerEventListener,
                                        public ZulFacebookManagerDialogRequestEventListener {
public:
    static ZulFacebookListenerRelay* make(ZulFacebookManagerEventListener* target,
                                          ZulFacebookManagerDialogRequestEventListener* dialogTarget = nullptr) {
        static auto* relays = new std::vector<std::unique_ptr<ZulFacebookListenerRelay>>();
        relays->emplace_back(new ZulFacebookListenerRelay(target, dialogTarget));
        return relays->back().get();
    }
    void detach() {
        target_ = nullptr;
        dialogTarget_ = nullptr;
    }

    void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) override {
        if (target_) target_->handleReceivedCurrentUserInformation(user);
    }
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) override {
        if (target_) target_->handleReceivedCurrentUserFriends(friends);
    }
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override {
        if (target_) target_->handleReceivedPicture(picture, ForUser);
    }
    void handleReceivedSeveralUsersInformation(const ZulFacebookUsers& users) override {
        if (target_) target_->handleReceivedSeveralUsersInformation(users);
    }
    void handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) override {
        if (target_) target_->handleReceivedRandomFacebookAppUserInformation(user);
    }
    bool handleFinishedLoginProcedureWithSuccess(bool success) override {
        return target_ ? target_->handleFinishedLoginProcedureWithSuccess(success) : true;
    }
    bool handleFinishedLogoutProcedureWithSuccess(bool success) override {
        return target_ ? target_->handleFinishedLogoutProcedureWithSuccess(success) : true;
    }

    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) override {
        if (dialogTarget_) dialogTarget_->handleDialogExhibitionFinishedWithSuccessAndCompletedAction(completed);
    }
    void handleDialogExhibitionFailed() override {
        if (dialogTarget_) dialogTarget_->handleDialogExhibitionFailed();
    }

private:
    ZulFacebookListenerRelay(ZulFacebookManagerEventListener* target, ZulFacebookManagerDialogRequestEventListener* dialogTarget)
        : target_(target), dialogTarget_(dialogTarget) {}
    ZulFacebookManagerEventListener* target_;
    ZulFacebookManagerDialogRequestEventListener* dialogTarget_;
};
