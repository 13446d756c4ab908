// GuestToFacebookHelper: moves a guest to the social network when the guest asks for something
// that needs it (a game with a friend, the friends' ranking): signs the player in, asks the cloud
// whether that account has games already, moves the guest's games to it when it has none, and
// falls back to the guest account when anything fails. The multiplayer flow shows the loading
// overlay and the pop-ups. A move whose current-user request gets no answer within 60 s falls
// back to the guest. One shared instance; main thread.
// Depends on: the facade, GuestManager, the game synchroniser, the multiplayer flow, User.
#pragma once
#include <memory>
#include <optional>

#include "social/ZulFacebookManagerEventListener.h"
#include "Multiplayer/User.h"
#include "Multiplayer/GameSyncronizer.h"

namespace platform {
class Timer;
}

class GuestToFacebookHelper : public ZulFacebookManagerEventListener, public GameSyncronizerDelegate {
public:
    static constexpr double kCurrentUserTimeOut = 60;

    static GuestToFacebookHelper& sharedGuestToFacebookHelper();

    void migrateGuestAccountToFacebook();
    bool handleFinishedLoginProcedureWithSuccess(bool success) override;
    void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) override;
    void handleUserHasGames(bool hasGames) override;
    void handleFinishedMigratingSucess(bool success) override;
    void proceedToFacebookLogin();
    void problemHappenedLoginAsGuest();

    std::optional<ZulFacebookUser> userToMigrate;
    std::optional<User> guestUser;

private:
    GuestToFacebookHelper() = default;
    void stopWaitingForUser();

    std::shared_ptr<platform::Timer> currentUserTimer_;
};
