/*
 * Fills one table row from a match and answers its two buttons. setGame comes first: it keeps a
 * weak reference to the match, sets the texts and images, and for a match in state 1 asks the
 * games manager about a pending upload. The answer travels through the relay to
 * handleHasPendingUpload, which writes the status lines. Wherever the play button is shown or
 * hidden, showStatusWhereTheButtonIsNot runs afterwards, so the lines follow the button. The
 * button handlers lock the weak reference on each tap, as the match may have gone by then.
 */
#include "Multiplayer/screens/MultiplayerInitialCell.h"

#include <memory>
#include <vector>

#include "Multiplayer/GameLevelManager.h"
#include "services/analytics/DoroduvOzurOzorevize.h"

// Stands in for the row as the games manager's listener, whose answer comes on the main run loop
// and may come after the row has gone.
class MultiplayerInitialCell::PendingUploadRelay final : public GameSyncronizerPendingUploadDelegate {
public:
    // Kept for the run: one small object per row.
    static PendingUploadRelay* make(MultiplayerInitialCell* cell) {
        static auto* relays = new std::vector<std::unique_ptr<PendingUploadRelay>>();
        relays->emplace_back(new PendingUploadRelay(cell));
        return relays->back().get();
    }
    explicit PendingUploadRelay(MultiplayerInitialCell* cell) : cell_(cell) {}
    void detach() { cell_ = nullptr; }
    void handleHasPendingUpload(bool pending) override {
        // After detach() the pointer is null and a late answer is dropped; the relay itself
        // outlives the row, so the manager's pointer to it stays valid.
        if (cell_) cell_->handleHasPendingUpload(pending);
    }

private:
    MultiplayerInitialCell* cell_;
};

MultiplayerInitialCell::~MultiplayerInitialCell() {
    if (relay_) relay_->detach();
}

void MultiplayerInitialCell::registerLayoutType() { MultiplayerInitialCellViewController::registerCellType("MultiplayerInitialCell"); }

std::shared_ptr<MultiplayerInitialCell> MultiplayerInitialCell::load() {
    registerLayoutType();
    return MultiplayerInitialCellViewController::loadCell("MultiplayerInitialCellViewController");
}

void MultiplayerInitialCell::registerOutlets(CellViewController<MultiplayerInitialCell>& owner, Outlets& o) {
    owner.outlet("lblGameState", &o.lblGameState);
    owner.outlet("lblFriendName", &o.lblFriendName);
    owner.outlet("btnplay", &o.btnplay);
    owner.outlet("btnDelete", &o.btnDelete);
    owner.outlet("userPictureImageView", &o.userPictureImageView);
    owner.outlet("lblWins", &o.lblWins);
    owner.outlet("lblLost", &o.lblLost);
    owner.outlet("lblTies", &o.lblTies);
    owner.outlet("imgBackground", &o.imgBackground);
    owner.outlet("lblGameStatusFirstLine", &o.lblGameStatusFirstLine);
    owner.outlet("lblGameStatusSecondLine", &o.lblGameStatusSecondLine);
    owner.rowAction("goPlayMenu", &MultiplayerInitialCell::goPlayMenu);
    owner.rowAction("deleteGame", &MultiplayerInitialCell::deleteGame);
}

void MultiplayerInitialCell::setGame(std::shared_ptr<MultiplayerGame> game, MultiplayerInitialViewController* parent,
                                     Picture image, bool first, bool last, bool random) {
    // Set before the null check, so a null game also clears the old reference and a tap on play
    // then does nothing. The texts and images stay as they were.
    game_ = game;
    parentController = parent;
    if (!game) return;
    // 1. Name and picture.
    const std::string& nome = game->getOtherUser().getName();
    if (o.lblFriendName) o.lblFriendName->setText(nome.empty() ? User::kNomePadrao : nome);
    if (o.userPictureImageView) {
        o.userPictureImageView->setPicture(image);
        if (!image) o.userPictureImageView->setImageName(kAvatar);
    }
    // 2. The counts.
    if (o.lblWins) o.lblWins->setText(std::to_string(game->getMyWins()));
    if (o.lblLost) o.lblLost->setText(std::to_string(game->getOpponnentWins()));
    if (o.lblTies) o.lblTies->setText(std::to_string(game->getTies()));
    // 3. The row's look by its place.
    if (o.imgBackground)
        o.imgBackground->setImageName(first && last ? kImagemUnica : first ? kImagemTopo : last ? kImagemFinal : kImagemMeio);
    // 4. A row made for another game keeps no status of that game.
    if (o.btnplay) o.btnplay->setHidden(false);
    // Hidden for every game first; step 6 shows it again for a random one.
    if (o.btnDelete) o.btnDelete->setHidden(true);
    if (o.lblGameStatusFirstLine) o.lblGameStatusFirstLine->setText("");
    if (o.lblGameStatusSecondLine) o.lblGameStatusSecondLine->setText("");
    // 5. The button by the match state.
    switch (game->getCurrentState()) {
    case 0:
    case 2:
        if (o.btnplay) o.btnplay->setImage(kBotaoPlay);
        break;
    case 1:
        if (o.btnplay) {
            o.btnplay->setImage(kBotaoPoke);
            // With no poke to offer the button gives its place to the status lines, which stay
            // empty until the manager answers.
            if (!game->canShowPoke()) o.btnplay->setHidden(true);
        }
        // One relay serves all the questions of this row, however often setGame runs.
        if (!relay_) relay_ = PendingUploadRelay::make(this);
        perguntouPor_ = game->getGameId();
        GameLevelManager::sharedGameLevelManager().hasPengindUploadForGame(game->getGameId(), relay_);
        break;
    default:
        break;
    }
    // 6.
    if (random && o.btnDelete) o.btnDelete->setHidden(false);
    // Has to come last, because it reads the button's final hidden state.
    showStatusWhereTheButtonIsNot();
}

void MultiplayerInitialCell::showStatusWhereTheButtonIsNot() {
    // A layout without the button counts as a hidden button, so the status lines show.
    const bool botao = o.btnplay && !o.btnplay->isHidden();
    if (o.lblGameStatusFirstLine) o.lblGameStatusFirstLine->setHidden(botao);
    if (o.lblGameStatusSecondLine) o.lblGameStatusSecondLine->setHidden(botao);
}

void MultiplayerInitialCell::setOponentImage(Picture image) {
    // A null image is ignored and the row keeps the picture or avatar it has.
    if (image && o.userPictureImageView) o.userPictureImageView->setPicture(std::move(image));
}

void MultiplayerInitialCell::handleHasPendingUpload(bool pendente) {
    auto game = game_.lock();
    // The answer carries no game id, so the row checks its own state. If it asked about game A and
    // now shows game B in state 0, perguntouPor_ is still A and the answer is dropped.
    if (!game || game->getGameId() != perguntouPor_ || game->getCurrentState() != 1) return;
    if (pendente && o.btnplay) o.btnplay->setHidden(true);
    // The texts are set even while the button hides the lines: if a later poke hides the button,
    // goPlayMenu uncovers "Waiting / their move" without asking again.
    if (o.lblGameStatusFirstLine) o.lblGameStatusFirstLine->setText(pendente ? "Pending" : "Waiting");
    if (o.lblGameStatusSecondLine) o.lblGameStatusSecondLine->setText(pendente ? "upload" : "their move");
    showStatusWhereTheButtonIsNot();
}

void MultiplayerInitialCell::goPlayMenu() {
    auto game = game_.lock();
    if (!game) return;
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    if (game->getCurrentState() == 1) {
        game->didPoke();
        const User oponente = game->getOtherUser();
        // The pointer is to a local copy, which lasts only until this block ends.
        jogos.sendNudgeToOpponent(&oponente);
        if (o.btnplay) o.btnplay->setHidden(!game->canShowPoke());
        showStatusWhereTheButtonIsNot();
        return;
    }
    // The call below names no game, so the match is made the current one first.
    jogos.setCurrentGame(game);
    jogos.recoverAllInformationFromCurrentGame(false);
}

void MultiplayerInitialCell::deleteGame() {
    auto game = game_.lock();
    const std::string nome = game ? game->getOtherUser().getName() : std::string();
    // Nothing is deleted here; the row is the alert's delegate and alertButtonClicked acts on the
    // choice.
    platform::Alert::make("Confirmation", "Are you sure you want to delete your game with " + nome + " ?", this, "No",
                          {"Yes"})
        ->show();
}

void MultiplayerInitialCell::alertButtonClicked(platform::Alert&, int buttonIndex) {
    // Index 1 is "Yes", the button after "No"; any other index counts as a refusal.
    if (buttonIndex == 1) {
        GameLevelManager::sharedGameLevelManager().deleteGame(game_.lock());
        DoroduvOzurOzorevize::sendEvent("Delete random game - OK");
    } else {
        DoroduvOzurOzorevize::sendEvent("Delete random game - FALSE");
    }
}
