/*
 * Runs the friends list from the request to the chosen friend. A reload clears the lists, starts a
 * timer and asks the social facade; the answer is filtered, sorted by name and grouped by first
 * letter, and the table callbacks read the result. The list has two modes, switched by
 * checkAccountInformation: a row pressed in play mode hands the friend to the parent, while in
 * invite mode it opens a wall post and the list stays. The parent is told about loading, results
 * and dismissal, so registerParent belongs before the view appears.
 */
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"

#include <algorithm>

#include "social/ZulFacebookListenerRelay.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "platform/core/run_loop.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"
#include "base/layout_types.h"

namespace {

// Friends already invited on their walls (id -> "YES"), while list screens live: made anew when
// a list's view loads, dropped when the last list goes.
std::optional<std::map<std::string, std::string>>& convidados() {
    // The outer object is allocated once and kept for the run, so the returned reference stays
    // valid. An empty optional means that no marks are kept at all, an empty map that nobody is
    // marked yet.
    static auto* marcas = new std::optional<std::map<std::string, std::string>>();
    return *marcas;
}
// Counts the list screens alive: raised by the constructor, lowered by the destructor. It is a
// plain int without a lock, so screens must be made and destroyed on one thread.
int listasVivas = 0;

ZulFacebookManager& socialFacade() { return ZulFacebookManager::getInstance(); }

// The letter header's geometry on this device (points).
struct SectionHeader {
    platform::Rect view, label, image;
    float fontSize;
};
// The rectangles are x, y, width and height, relative to the header view. On the pad the image
// starts 7 points left of the view and is 22 high against the view's 20, so it reaches past it on
// purpose of these numbers alone.
SectionHeader cabecalhoDoAparelho() {
    const platform::ScreenMetrics& tela = platform::ScreenMetrics::current();
    if (tela.idiom == platform::Idiom::Pad) return {{0, 0, 700, 20}, {15, 0, 60, 20}, {-7, 0, 658, 22}, 17};
    if (tela.isFourInchPhone()) return {{0, 0, 348, 20}, {25, 0, 60, 20}, {15, 0, 348, 22}, 14};
    return {{0, 0, 335, 20}, {21, 0, 60, 20}, {11, 0, 308.5f, 22}, 14};
}

}  // namespace

ZulFacebookUsersListViewController::ZulFacebookUsersListViewController(std::optional<std::string> name)
    : ViewController(kLayoutName), currentUserName(std::move(name)), relay_(ZulFacebookListenerRelay::make(this, this)) {
    ++listasVivas;
    ZulFacebookUserCell::registerLayoutType();
    // Its layout places the shell's labels and buttons by name.
    registerShellLayoutTypes();
    outlet("usersTable", &usersTable);
    outlet("noUsersViewToBeDisplayed", &noUsersViewToBeDisplayed);
    outlet("noUsersTextLabel", &noUsersTextLabel);
    outlet("facebookSideLabel", &facebookSideLabel);
    action("checkAccountInformation", [this] { checkAccountInformation(); });
    action("getRandomFacebookAppUser", [this] { getRandomFacebookAppUser(); });
    action("goBack", [this] { goBack(); });
}

ZulFacebookUsersListViewController::~ZulFacebookUsersListViewController() {
    // The relay, the dialog manager and the timer each hold a way back to this screen, so they are
    // cut off before its members are destroyed.
    relay_->detach();
    ZulFacebookDialogManager::sharedZulFacebookDialogManager().forgetEventListener(this);
    if (friendsTimer_) friendsTimer_->invalidate();
    // With two lists alive, the first to go brings the count from 2 to 1 and the marks stay; the
    // second brings it to 0 and drops them.
    if (--listasVivas == 0) convidados().reset();
}

void ZulFacebookUsersListViewController::registerParent(ZulFacebookUsersListViewControllerParent* parent) {
    // The same parent goes to the random-game manager and to this screen, as both report to it.
    RandomGameManager::sharedRandomGameManager().registerParent(parent);
    parentEventListener = parent;
}

void ZulFacebookUsersListViewController::setUsersThatMustNotBeDisplayed(const std::optional<std::vector<std::string>>& ids) {
    usersFacebookIdsThatMustNotBeDisplayed = ids;
}

void ZulFacebookUsersListViewController::setFacebooksIdsNotAllowedDuringRandomSelection(
    const std::optional<std::vector<std::string>>& ids, const std::string& userId) {
    usersFacebookIdsNotAllowedDuringRandomSelection = ids;
    // getRandomFacebookAppUser passes this id on later, so it has to be set before that button is
    // used.
    currentUserId = userId;
}

bool ZulFacebookUsersListViewController::hasInvited(const std::string& userId) {
    if (!convidados()) return false;
    // find is used so that asking about a friend adds no entry to the map, which operator[] would
    // do.
    auto it = convidados()->find(userId);
    return it != convidados()->end() && it->second == "YES";
}

// --- Life cycle ----------------------------------------------------------------------------------------

void ZulFacebookUsersListViewController::viewDidLoad() {
    usersCells.clear();
    convidados().emplace();
    friendToInvite.reset();
    // A newly loaded list opens in play mode; viewDidAppear chooses its request by this flag.
    isOnInviteMode = false;
    if (usersTable) {
        usersTable->dataSource = this;
        usersTable->tableDelegate = this;
        // Equals the 22-point height of the header images in cabecalhoDoAparelho, not the 20
        // points of the header view.
        usersTable->sectionHeaderHeight = 22;
        usersTable->setBackgroundColor(platform::Color::clear());
    }
}

void ZulFacebookUsersListViewController::viewWillAppear(bool) {
    // The panel stays hidden until a load has ended with nobody to show.
    if (noUsersViewToBeDisplayed) noUsersViewToBeDisplayed->setHidden(true);
    std::lock_guard trava(lock_);
    usersCells.clear();
}

void ZulFacebookUsersListViewController::viewDidAppear(bool) {
    // Each appearance asks for the friends again, in the mode the list was left in.
    if (isOnInviteMode) reloadAllMyFriends();
    else reloadMyFriends();
    // The label names what a press would switch to, not the current mode: in invite mode it reads
    // "New game".
    if (facebookSideLabel) facebookSideLabel->setText(isOnInviteMode ? "New game" : "Invite");
}

void ZulFacebookUsersListViewController::viewWillDisappear(bool) {
    if (parentEventListener) parentEventListener->handleZulFacebookUsersListViewControllerWillBeDismissed();
}

bool ZulFacebookUsersListViewController::handleBackAction() {
    goBack();
    return true;
}

// --- Loading the friends -------------------------------------------------------------------------------

void ZulFacebookUsersListViewController::startedLoading() {
    // Stays true until an answer or the time-out, and meanwhile checkAccountInformation refuses to
    // switch modes.
    isLoading = true;
    // The lists are emptied before the reload, so that the table drops its old rows while the new
    // ones are awaited.
    clearAllLists();
    if (usersTable) usersTable->reloadData();
    if (parentEventListener) parentEventListener->handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading();
    // A request that fails is never answered: the loading ends after a while with the empty list.
    if (friendsTimer_) friendsTimer_->invalidate();
    // The timer's callback may outlive the screen. The weak pointer does not keep the screen
    // alive, and it is tested before the raw this is used.
    const auto vivo = std::weak_ptr<ViewController>(weak_from_this());
    friendsTimer_ = platform::RunLoop::main().after(kFriendsTimeOut, [vivo, this] {
        if (!vivo.expired()) friendsTimedOut();
    });
}

void ZulFacebookUsersListViewController::reloadMyFriends() {
    startedLoading();
    socialFacade().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, relay_);
}

void ZulFacebookUsersListViewController::reloadAllMyFriends() {
    startedLoading();
    socialFacade().requestCurrentUserFriendsThatDontHaveTheAppWithPictures(false, relay_);
}

void ZulFacebookUsersListViewController::friendsTimedOut() {
    // Does nothing if an answer has already ended the load. Otherwise it ends the load as an
    // answer would, so that the parent's started event is followed by a finished one.
    if (!isLoading) return;
    isLoading = false;
    if (parentEventListener) parentEventListener->handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading();
    showEmptyPanel(false);
}

void ZulFacebookUsersListViewController::handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {
    const auto vivo = std::weak_ptr<ViewController>(weak_from_this());
    // The work is posted to the main loop, whichever thread delivers the answer. friends is
    // captured by copy because the reference need not outlive this call, and the screen may be
    // gone by the time the lambda runs.
    platform::RunLoop::main().post([vivo, this, friends] {
        if (vivo.expired()) return;
        // Stopped first, so that no time-out follows an answer that has come.
        if (friendsTimer_) friendsTimer_->invalidate();
        // 1. The friends, without those the player already has games with.
        ZulFacebookUsers lista = friends;
        // The filter works on a copy, and friends stays whole: its size later tells "nobody came"
        // from "all were filtered out".
        if (usersFacebookIdsThatMustNotBeDisplayed)
            for (const auto& id : *usersFacebookIdsThatMustNotBeDisplayed) lista.erase(id);
        {
            // Covers the filling of the lists and ends before reloadData, because cellForRow takes
            // the same lock.
            std::lock_guard trava(lock_);
            usersFacebookInfo = std::move(lista);
            // 2-3.
            usersFacebookSortedIds = ZulFacebookManager::getSortedIdsByNameFromUsers(usersFacebookInfo);
            // Has to follow the sort, since the groups are built by walking the sorted ids.
            prepareListOfFriendsByInitialLetter();
        }
        // 4.
        if (usersTable) usersTable->reloadData();
        isLoading = false;
        if (parentEventListener) parentEventListener->handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading();
        // 5.
        if (!usersFacebookSortedIds.empty()) socialFacade().requestPicturesForUsers(usersFacebookSortedIds, relay_);
        // 6.
        if (usersFacebookSortedIds.empty()) showEmptyPanel(!friends.empty());
        else if (noUsersViewToBeDisplayed) noUsersViewToBeDisplayed->setHidden(true);
    });
}

void ZulFacebookUsersListViewController::showEmptyPanel(bool receivedFriends) {
    // receivedFriends is true when friends did arrive but all were filtered out: three friends who
    // all have games already give an empty list and the "more friends" text. A time-out passes
    // false.
    if (noUsersViewToBeDisplayed) noUsersViewToBeDisplayed->setHidden(false);
    if (noUsersTextLabel)
        noUsersTextLabel->setText(receivedFriends ? "Invite more friends or play with other people!"
                                                  : "Invite your friends or play with other people!");
}

std::string ZulFacebookUsersListViewController::initialLetter(const std::optional<std::string>& name) {
    // A missing or empty name is grouped under "#".
    if (!name || name->empty()) return "#";
    const auto* bytes = reinterpret_cast<const unsigned char*>(name->data());
    const unsigned char first = bytes[0];
    // Plain ASCII: "ana" gives "A", while a digit or sign stands for itself, so "7up" gives "7".
    if (first < 0x80) return std::string(1, static_cast<char>(first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first));
    // A character of several bytes; the Latin-1 letters fold to their capitals.
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    // The length comes from the UTF-8 lead byte: 0xC3 means 2 bytes, 0xE2 means 3. min keeps it
    // within a name that is cut short.
    std::string letra = name->substr(0, std::min(length, name->size()));
    if (length == 2 && letra.size() == 2 && first == 0xC3) {
        const unsigned char second = bytes[1];
        // In this block a small letter lies 0x20 above its capital: é is C3 A9, and A9 - 20 = 89
        // gives É. B7 is the division sign, not a letter, and ÿ (BF) is left out because its
        // capital is not in this block.
        if (second >= 0xA0 && second <= 0xBE && second != 0xB7) letra[1] = static_cast<char>(second - 0x20);
    }
    return letra;
}

void ZulFacebookUsersListViewController::prepareListOfFriendsByInitialLetter() {
    friendsInitialLetter.clear();
    friendsByInitialLetter.clear();
    // The caller must hold lock_. Walking the ids in sorted order keeps the friends sorted inside
    // each group too.
    for (const std::string& id : usersFacebookSortedIds) {
        auto it = usersFacebookInfo.find(id);
        if (it == usersFacebookInfo.end()) continue;
        const std::string letra = initialLetter(it->second.name);
        // operator[] makes an empty group the first time a letter is met, and an empty group is
        // the sign to list the letter, so each is listed once, in order of first appearance. Alex,
        // Ana and Bia give the letters A and B with groups of 2 and 1.
        auto& grupo = friendsByInitialLetter[letra];
        if (grupo.empty()) friendsInitialLetter.push_back(letra);
        // The group holds a copy of the user, which is why handleReceivedPicture must update the
        // groups besides usersFacebookInfo.
        grupo.push_back(it->second);
    }
}

void ZulFacebookUsersListViewController::clearAllLists() {
    // Takes lock_ itself, unlike prepareListOfFriendsByInitialLetter, which relies on its caller
    // for it.
    std::lock_guard trava(lock_);
    friendsInitialLetter.clear();
    friendsByInitialLetter.clear();
    usersFacebookInfo.clear();
    usersFacebookSortedIds.clear();
}

void ZulFacebookUsersListViewController::handleReceivedPicture(const ZulFacebookUser::Picture& picture,
                                                                const std::string& userId) {
    std::lock_guard trava(lock_);
    // The row on screen is updated directly, without a reload. The register holds weak pointers,
    // so it keeps no row alive and a row that has gone is skipped.
    if (auto it = usersCells.find(userId); it != usersCells.end())
        if (auto cell = it->second.lock()) cell->setUserImage(picture);
    // Kept for rows built later: cellForRow takes the picture from here, so a friend scrolled back
    // into view has it at once.
    if (auto it = usersFacebookInfo.find(userId); it != usersFacebookInfo.end()) it->second.setSquarePicture(picture);
    for (auto& [letra, grupo] : friendsByInitialLetter)
        for (auto& user : grupo)
            if (user.facebookId == userId) user.setSquarePicture(picture);
}

// --- Buttons and choices -------------------------------------------------------------------------------

void ZulFacebookUsersListViewController::checkAccountInformation() {
    // No switch while a load is pending, or a second request would start over the one still
    // waiting.
    if (isLoading) return;
    clearAllLists();
    if (isOnInviteMode) {
        if (facebookSideLabel) facebookSideLabel->setText("Invite");
        isOnInviteMode = false;
        reloadMyFriends();
        return;
    }
    socialFacade().sendGeneralRequest(kGeneralRequestMessage, 2, relay_);
    if (facebookSideLabel) facebookSideLabel->setText("New game");
    // Set before the new friends arrive, because cellForRow passes this flag to every row it
    // fills.
    isOnInviteMode = true;
    reloadAllMyFriends();
}

void ZulFacebookUsersListViewController::getRandomFacebookAppUser() {
    RandomGameManager::sharedRandomGameManager().doRandomByCurrentUser(currentUserId);
}

// The screen does not dismiss itself; it reports kResultBack without a user and leaves the rest to
// the parent.
void ZulFacebookUsersListViewController::goBack() { sendReadyToBeDismissedEventToParentWithSelectedUser(std::nullopt, kResultBack); }

void ZulFacebookUsersListViewController::handleActionButtonWasPressed(const std::string& userId) {
    sendReadyToBeDismissedEventToParentWithSelectedUserId(userId, kResultFriend);
}

void ZulFacebookUsersListViewController::sendReadyToBeDismissedEventToParentWithSelectedUserId(const std::string& userId,
                                                                                             int result) {
    // 1.
    std::optional<ZulFacebookUser> user;
    // An id that is not in the list leaves user empty, and the code below goes on with the empty
    // value.
    if (auto it = usersFacebookInfo.find(userId); it != usersFacebookInfo.end()) user = it->second;
    // 2. An invitation: the post on the friend's wall; the list stays.
    if (result == kResultFriend && isOnInviteMode) {
        // Remembered because the dialog's answer carries a status but no id;
        // handleFinishedDialogActionWithStatus reads it to know whom to mark.
        friendToInvite = userId;
        ZulFacebookDialogManager::sharedZulFacebookDialogManager().showPostToInviteWallDialogForFriendWithId(
            userId, currentUserName, user ? user->name : std::nullopt, this);
        return;
    }
    // 3.
    sendReadyToBeDismissedEventToParentWithSelectedUser(user, result);
}

void ZulFacebookUsersListViewController::sendReadyToBeDismissedEventToParentWithSelectedUser(
    const std::optional<ZulFacebookUser>& user, int result) {
    if (parentEventListener)
        parentEventListener->handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(user, result);
}

void ZulFacebookUsersListViewController::handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) {
    // An empty user is passed on as it is, and the parent is told that the loading has finished in
    // either case.
    sendReadyToBeDismissedEventToParentWithSelectedUser(user, kResultRandom);
    if (parentEventListener) parentEventListener->handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading();
}

void ZulFacebookUsersListViewController::handleFinishedDialogActionWithStatus(int status) {
    // Any status other than kPosted leaves the marks and the rows as they were.
    if (status != ZulFacebookDialogManager::kPosted) return;
    MultiplayerConfiguration::sharedMultiplayerConfiguration().hasSendAnFB();
    if (!friendToInvite) return;
    // The marks may not exist, so the optional is tested before it is written to.
    if (convidados()) (*convidados())[*friendToInvite] = "YES";
    friendToInvite.reset();
    // The rebuilt rows ask hasInvited again, and the friend's invite button disappears.
    if (usersTable) usersTable->reloadData();
}

void ZulFacebookUsersListViewController::handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {
    if (completed) MultiplayerConfiguration::sharedMultiplayerConfiguration().hasSendAnFB();
}

// --- The table -----------------------------------------------------------------------------------------

int ZulFacebookUsersListViewController::numberOfSections(platform::TableView&) {
    // A list without sections is one section read from usersFacebookSortedIds; with sections there
    // is one for each entry of friendsInitialLetter. The other table methods make the same choice,
    // and they must agree or rows and headers would not match.
    if (!inSections()) return 1;
    return static_cast<int>(friendsInitialLetter.size());
}

std::vector<std::string> ZulFacebookUsersListViewController::sectionIndexTitles(platform::TableView&) {
    if (!inSections()) return {};
    return friendsInitialLetter;
}

int ZulFacebookUsersListViewController::numberOfRows(platform::TableView&, int section) {
    if (!inSections()) return static_cast<int>(usersFacebookSortedIds.size());
    if (section < 0 || static_cast<size_t>(section) >= friendsInitialLetter.size()) return 0;
    // The letters and the groups are filled together, so a listed letter has its group and
    // operator[] adds none here.
    return static_cast<int>(friendsByInitialLetter[friendsInitialLetter[static_cast<size_t>(section)]].size());
}

std::string ZulFacebookUsersListViewController::titleForHeader(platform::TableView&, int section) {
    if (!inSections()) return "";
    if (section < 0 || static_cast<size_t>(section) >= friendsInitialLetter.size()) return "";
    return friendsInitialLetter[static_cast<size_t>(section)];
}

std::shared_ptr<platform::View> ZulFacebookUsersListViewController::viewForHeader(platform::TableView& table, int section) {
    const std::string letra = titleForHeader(table, section);
    // An empty title means a list without sections or a section out of range; both get a bare
    // view.
    if (letra.empty()) return std::make_shared<platform::View>();
    const SectionHeader medidas = cabecalhoDoAparelho();
    auto cabecalho = std::make_shared<platform::View>(medidas.view);
    cabecalho->setBackgroundColor(platform::Color::clear());
    // Added before the label so that the letter is drawn over it.
    cabecalho->addSubview(std::make_shared<platform::ImageView>(medidas.image, "sectionHeader.png"));
    auto rotulo = std::make_shared<platform::Label>(medidas.label);
    rotulo->setText(letra);
    rotulo->setBackgroundColor(platform::Color::clear());
    rotulo->setTextColor(platform::Color::white());
    rotulo->setOutline(platform::Color::rgb(200, 200, 200), 1, {1, 1});
    rotulo->setFont("DejaVuSans-Bold", medidas.fontSize);  // the game's rounded bold face on this machine
    cabecalho->addSubview(rotulo);
    return cabecalho;
}

// Maps a table position to a friend's id, or to nothing when the position lies outside the lists.
// With the letters A and B, section 1, row 0 is the first friend under B; without sections, row 4
// is the fifth sorted id.
std::optional<std::string> ZulFacebookUsersListViewController::userIdAt(platform::IndexPath path) const {
    if (path.row < 0) return std::nullopt;
    const auto linha = static_cast<size_t>(path.row);
    if (!inSections()) {
        if (linha >= usersFacebookSortedIds.size()) return std::nullopt;
        return usersFacebookSortedIds[linha];
    }
    if (path.section < 0 || static_cast<size_t>(path.section) >= friendsInitialLetter.size()) return std::nullopt;
    const auto it = friendsByInitialLetter.find(friendsInitialLetter[static_cast<size_t>(path.section)]);
    if (it == friendsByInitialLetter.end() || linha >= it->second.size()) return std::nullopt;
    return it->second[linha].facebookId;
}

std::shared_ptr<platform::TableViewCell> ZulFacebookUsersListViewController::cellForRow(platform::TableView& table,
                                                                                       platform::IndexPath path) {
    // Held until the cell is returned. userIdAt, numberOfRows and hasInvited are called under it
    // and do not lock it themselves; they have to stay that way unless the lock can be taken
    // twice.
    std::lock_guard trava(lock_);
    // 1.
    auto cell = ZulFacebookUserCell::load();
    if (!cell) return std::make_shared<platform::TableViewCell>();
    // 2.
    const auto id = userIdAt(path);
    // A position without a friend gets the cell as laid out, with no id or listener.
    if (!id) return cell;
    bool primeira = false, ultima = false;
    if (!inSections()) {
        primeira = path.row == 0;
        ultima = static_cast<size_t>(path.row) + 1 == usersFacebookSortedIds.size();
    } else {
        // With sections no row counts as first, so the top and single-row backgrounds are not
        // used. The last row is the end of the last section: with groups of 2 and 1 that is
        // section 1, row 0.
        ultima = path.section + 1 == static_cast<int>(friendsInitialLetter.size()) &&
                 path.row + 1 == numberOfRows(table, path.section);
    }
    // 3-4.
    const auto it = usersFacebookInfo.find(*id);
    const std::optional<std::string> nome = it != usersFacebookInfo.end() ? it->second.name : std::nullopt;
    const ZulFacebookUser::Picture foto = it != usersFacebookInfo.end() ? it->second.squarePicture : nullptr;
    cell->setUserId(*id, nome, foto, this, primeira, ultima, isOnInviteMode, hasInvited(*id));
    // Replaces any earlier cell of this friend, so a picture that arrives later goes to the newest
    // row.
    usersCells[*id] = cell;
    return cell;
}

void ZulFacebookUsersListViewController::didSelectRow(platform::TableView& table, platform::IndexPath path) {
    // A tap on the row acts as its button. The cast gives null when there is no cell or just the
    // plain one cellForRow falls back to, and the tap is then ignored.
    if (auto* cell = dynamic_cast<ZulFacebookUserCell*>(table.cellForRow(path))) cell->actionButtonWasPressed();
}
