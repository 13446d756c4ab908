// MultiplayerInitialCell: one row of the multiplayer home screen: the opponent's name and picture,
// the win, loss and tie counts, and a button that plays the turn, shows the finished turn or
// pokes the opponent (a delete button too on games against random opponents). The row's look
// follows its place in the list (only, first, middle, last). Rows come from the layout file of
// MultiplayerInitialCellViewController (CellViewController.h). Main thread; the pending-upload
// answer comes there from the games manager.
// Depends on: the games manager, the match record, analytics (delete events), platform ui.
#pragma once
#include <memory>

#include "Multiplayer/screens/CellViewController.h"
#include "Multiplayer/GameSyncronizer.h"
#include "Multiplayer/MultiplayerGame.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

class MultiplayerInitialViewController;
class ZulFacebookUser;

class MultiplayerInitialCell : public platform::TableViewCell, public platform::AlertDelegate {
public:
    struct Outlets {
        platform::Label* lblGameState = nullptr;
        platform::Label* lblFriendName = nullptr;
        platform::Button* btnplay = nullptr;
        platform::Button* btnDelete = nullptr;
        platform::ImageView* userPictureImageView = nullptr;
        platform::Label* lblWins = nullptr;
        platform::Label* lblLost = nullptr;
        platform::Label* lblTies = nullptr;
        platform::ImageView* imgBackground = nullptr;
        platform::Label* lblGameStatusFirstLine = nullptr;
        platform::Label* lblGameStatusSecondLine = nullptr;
    };
    using Picture = std::shared_ptr<const platform::Image>;

    static constexpr const char* kImagemUnica = "PDMulti_player-unico.png";
    static constexpr const char* kImagemTopo = "PDMulti_barra-topo.png";
    static constexpr const char* kImagemFinal = "PDMulti_barra-final.png";
    static constexpr const char* kImagemMeio = "PDMulti_barra-meio.png";
    static constexpr const char* kAvatar = "PDMulti_barra-avatar.png";
    static constexpr const char* kBotaoPlay = "PDMulti_bt-play.png";
    static constexpr const char* kBotaoPoke = "PDMulti_bt-poke.png";

    const char* typeName() const override { return "MultiplayerInitialCell"; }
    // Registers the row type for layout files (once).
    static void registerLayoutType();
    // A new row from the cell layout file for this device.
    static std::shared_ptr<MultiplayerInitialCell> load();
    static void registerOutlets(CellViewController<MultiplayerInitialCell>& owner, Outlets& outlets);
    void takeOutlets(const Outlets& outlets) { o = outlets; }
    const Outlets& outlets() const { return o; }

    void setGame(std::shared_ptr<MultiplayerGame> game, MultiplayerInitialViewController* Parent, Picture OponentImage,
                 bool IsFirst, bool IsLast, bool IsRandomGame);
    void setOponentImage(Picture image);
    void goPlayMenu();
    void deleteGame();
    // The games manager's answer about the game the row asked for; an answer about a game the
    // row no longer shows is dropped.
    void handleHasPendingUpload(bool hasPendingUpload);
    ~MultiplayerInitialCell() override;
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;

    MultiplayerGame* game() const { return game_.lock().get(); }

private:
    // The two status lines share the button's place: they show while the button does not.
    void showStatusWhereTheButtonIsNot();
    class PendingUploadRelay;
    Outlets o;
    PendingUploadRelay* relay_ = nullptr;  // made on the first question, kept for the run
    std::string perguntouPor_;            // the game the last question was about
    std::weak_ptr<MultiplayerGame> game_;                 // not retained
    MultiplayerInitialViewController* parentController = nullptr;  // not retained
};

using MultiplayerInitialCellViewController = CellViewController<MultiplayerInitialCell>;
