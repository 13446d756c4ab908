// MultiplayerConfiguration: the device's bookkeeping, the random levels of new turns and the
// paced Facebook request.
#include <algorithm>
#include <vector>

#include "Multiplayer/DataHelper.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerText.h"
#include "progression/GameProgress.h"
#include "progression/AchievementsManager.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/device/device_profile.h"
#include "progression/Records.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

namespace {
// Limits of 6, 17 and 23 give rotations of 7, 18 and 24 entries, which are kept from one draw to
// the next. Limits of 55 and 63 give 56 and 64 entries, so nextRandomLevelLimit shuffles those
// afresh at each draw.
constexpr int kMaiorRotacaoGuardada = 24;
constexpr int kSorteios = 5;
// Compared with the count stored before the current draw, so counts 0, 1 and 2 pass the level over
// and a count of 3 lets it through.
constexpr int kVezesPassadoAntesDeAceitar = 2;
}  // namespace

int MultiplayerConfiguration::getCurrentDay() const {
    return platform::localDateParts(platform::calendarNow(), platform::DeviceProfile::current().timeZone).day;
}

// Real days run from 1 to 31, so 0 cannot be mistaken for the day of a poke.
int MultiplayerConfiguration::getLastPokeDay(const std::string& gameId) const {
    std::lock_guard lock(lock_);
    auto it = lastPokeDay_.find(gameId);
    return it == lastPokeDay_.end() ? 0 : it->second;
}

// save() runs while the lock is held, here and in the other setters. The mutex is recursive, so
// the same thread may lock it again inside; a plain mutex would deadlock.
void MultiplayerConfiguration::setPokeDay(const std::string& gameId) {
    std::lock_guard lock(lock_);
    lastPokeDay_[gameId] = getCurrentDay();
    save();
}

// Keyed by the long address: a second short link for the same address replaces the first.
void MultiplayerConfiguration::setShortUrl(const std::string& shortUrl, const std::string& longUrl) {
    std::lock_guard lock(lock_);
    shortLinkList_[longUrl] = shortUrl;
    save();
}

bool MultiplayerConfiguration::checkIfHasSendNotificationToFriends(const std::string& userId) const {
    std::lock_guard lock(lock_);
    const auto& ids = userIdsThatAlreadyHaveSendNotification_;
    return std::find(ids.begin(), ids.end(), userId) != ids.end();
}

void MultiplayerConfiguration::setHasCheckNotificationForUserId(const std::string& userId) {
    std::lock_guard lock(lock_);
    userIdsThatAlreadyHaveSendNotification_.push_back(userId);
    save();
}

// One turn number is kept per game, so this answers for the last turn inserted. After inserting
// turn 3 and then turn 4 of a game, asking for turn 3 gives false.
bool MultiplayerConfiguration::hasRaceAlreadyBeenConsideredForAchievements(const std::string& gameId,
                                                                           int turnNumber) const {
    std::lock_guard lock(lock_);
    auto it = racesConsideredForAchievement_.find(gameId);
    return it != racesConsideredForAchievement_.end() && it->second == turnNumber;
}

void MultiplayerConfiguration::insertRaceToBeConsideredInAchievements(const std::string& gameId, int turnNumber) {
    std::lock_guard lock(lock_);
    racesConsideredForAchievement_[gameId] = turnNumber;
    save();
}

void MultiplayerConfiguration::removeRaceToBeConsideredInAchievements(const std::string& gameId) {
    std::lock_guard lock(lock_);
    racesConsideredForAchievement_.erase(gameId);
    save();
}

// Creates the counter at 0 on first use. The reference points into the shared map, so the caller
// must hold the lock for as long as it uses it.
int& MultiplayerConfiguration::contadorDeConvites(const std::string& tipo) { return sendSMSOrEmailDictionary_[tipo]; }

void MultiplayerConfiguration::hasSendAnFB() {
    std::lock_guard lock(lock_);
    ++contadorDeConvites("fb");
    save();
}

// Text and mail invitations count only while their achievement is still to be completed.
void MultiplayerConfiguration::contaConviteSePendente(const char* conquista, const char* tipo) {
    // Asked before the lock is taken, so this class's lock is not held by this method during the
    // call into the achievements manager.
    if (AchievementsManager::sharedAchievementsManager().getPendingAchievement(conquista).empty()) return;
    std::lock_guard lock(lock_);
    ++contadorDeConvites(tipo);
    save();
}

void MultiplayerConfiguration::hasSendAnSMS() { contaConviteSePendente("kAchivCreateGameWithSMS", "sms"); }

void MultiplayerConfiguration::hasSendEmail() { contaConviteSePendente("kAchivCreateGameWithEmail", "email"); }

namespace {
// One counted invitation taken away (saved with the next save), when there is one.
bool tiraUm(std::map<std::string, int>& contadores, const char* tipo) {
    // find() rather than operator[], so that asking about a kind never counted adds no entry; the
    // test for 0 keeps the counter from going negative.
    auto it = contadores.find(tipo);
    if (it == contadores.end() || it->second <= 0) return false;
    --it->second;
    return true;
}
}  // namespace

// Not a plain query: each true answer uses up one counted invitation. With two counted, three
// calls give true, true, false. The SMS and email versions work the same way on their own
// counters.
bool MultiplayerConfiguration::hasPendingFBAchievementCount() {
    std::lock_guard lock(lock_);
    return tiraUm(sendSMSOrEmailDictionary_, "fb");
}

bool MultiplayerConfiguration::hasPendingSMSAchievementCount() {
    std::lock_guard lock(lock_);
    return tiraUm(sendSMSOrEmailDictionary_, "sms");
}

bool MultiplayerConfiguration::hasPendingEmailAchievementCount() {
    std::lock_guard lock(lock_);
    return tiraUm(sendSMSOrEmailDictionary_, "email");
}

// After c cancelled dialogs only one request in c is shown.
void MultiplayerConfiguration::tryToSendRequestToUser(const std::string& userId, const std::string& message) {
    {
        // The inner block releases the lock before the dialog is requested, so this method does
        // not hold it while the Facebook facade runs.
        std::lock_guard lock(lock_);
        if (!shouldSendAppRequests_) return;
        if (ZoraduvAROverEvedeza::sharedABTestManager().getTestForTestKey("kABTEST_request_after_race") != 1) return;
        const int c = numberOfCancelPressedOnFacebookRequest_;
        // With c = 3 the counter goes 0, 1, 2: the first two calls are skipped and counted, the
        // third is shown and sets it back to 0. With c at 0 or 1 every request gets through, and
        // testing c > 1 first also keeps the remainder from dividing by zero.
        if (c > 1 && triedToSendRequestCounter_ % c != c - 1) {
            ++triedToSendRequestCounter_;
            return;
        }
        triedToSendRequestCounter_ = 0;
    }
    ZulFacebookManager::getInstance().sendRequest(message, userId, this);
}

// The answer to the dialog opened by tryToSendRequestToUser. Each cancel makes later requests
// rarer by one step and each completed request takes one step back, never below 0. A failed dialog
// leaves the count alone.
void MultiplayerConfiguration::handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {
    std::lock_guard lock(lock_);
    if (!completed) {
        ++numberOfCancelPressedOnFacebookRequest_;
    } else if (numberOfCancelPressedOnFacebookRequest_ > 0) {
        --numberOfCancelPressedOnFacebookRequest_;
    }
}

int MultiplayerConfiguration::numberOfCancelPressedOnFacebookRequest() const {
    std::lock_guard lock(lock_);
    return numberOfCancelPressedOnFacebookRequest_;
}

int MultiplayerConfiguration::triedToSendRequestCounter() const {
    std::lock_guard lock(lock_);
    return triedToSendRequestCounter_;
}

// --- Random levels ----------------------------------------------------------------------------

int MultiplayerConfiguration::getLevelMaxBasedOnLowerVersion(int version) {
    // In the header's index formula, 63, 55 and 23 are level 8 of worlds 8, 7 and 3 (for instance
    // 8 + 8 * 8 - 9 = 63). Versions below 5 share the lowest limit.
    if (version > 5) return 63;
    return version == 5 ? 55 : 23;
}

int MultiplayerConfiguration::levelLimitBasedOnStarsAndMyVictories(int myVictories, int otherVictories,
                                                                   int lowerVersion) const {
    const Records* records = GameProgress::shared().records;
    // Without records the player counts as having no stars, which gives the lowest floor, 9.
    const int estrelas = records ? records->nEstrelas() : 0;
    const int f = estrelas < 35 ? 9 : estrelas < 70 ? 24 : 50;
    // Stars set a floor under the player's own victories, and the opponent's victories cap the
    // result. With 40 stars (floor 24), 3 victories and an opponent with 100, m is 24 and the
    // limit 17; against an opponent with 8 victories m is 8 and the limit 6. The version limit
    // needs m above 25, so the opponent must have more than 25 victories too.
    const float m = std::min(static_cast<float>(otherVictories),
                             std::max(static_cast<float>(myVictories), static_cast<float>(f)));
    if (m <= 10) return 6;
    if (m <= 25) return 17;
    return getLevelMaxBasedOnLowerVersion(lowerVersion);
}

// Both ends can come up, hence the + 1. The limit must be 0 or more: -1 would make the divisor 0.
int MultiplayerConfiguration::sorteia(int limite) const {
    return static_cast<int>(platform::Random::shared().next32() % static_cast<uint32_t>(limite + 1));
}

// Builds a shuffled list holding each index from 0 to the limit once. It does not save;
// getNextRandomLevel does that after its draws.
void MultiplayerConfiguration::populateRandomGameList(int limite) {
    std::lock_guard lock(lock_);
    limite = std::max(limite, 0);
    std::vector<bool> tomado(static_cast<size_t>(limite) + 1, false);
    std::vector<std::string> rotacao;
    for (int k = 0; k <= limite; ++k) {
        int r = sorteia(limite);
        while (tomado[r]) r = r == limite ? 0 : r + 1;
        tomado[r] = true;
        rotacao.push_back(std::to_string(r));
    }
    randomGameList_ = std::move(rotacao);
}

std::optional<std::string> MultiplayerConfiguration::nextRandomLevelLimit(int limite) {
    std::lock_guard lock(lock_);
    if (!randomGameList_) randomGameList_.emplace();
    const auto tamanho = static_cast<int>(randomGameList_->size());
    // A list too short for a raised limit is rebuilt: going from 17 to 23 finds 18 entries, fewer
    // than 23. A longer list is kept when the limit falls, and its entries above the new limit are
    // skipped below.
    if (tamanho < limite || tamanho > kMaiorRotacaoGuardada) populateRandomGameList(limite);
    auto& rotacao = *randomGameList_;
    const int c = static_cast<int>(rotacao.size());
    // An empty list gets this far only with a limit of 0 or less, since any higher limit has just
    // refilled it. front() on an empty vector would be undefined.
    if (c == 0) return std::nullopt;
    auto tiraPrimeira = [&] {
        std::string primeira = rotacao.front();
        rotacao.erase(rotacao.begin());
        return primeira;
    };
    std::string entrada = tiraPrimeira();
    int i = 1;
    // Entries above the limit go to the back, so the list keeps its length and they can serve
    // again when the limit rises. With limit 6, the list 20, 3, 9 gives "3" and becomes 9, 20, 3.
    while (multiplayer_text::intFromText(entrada) > limite && i < c) {
        rotacao.push_back(entrada);
        entrada = tiraPrimeira();
        ++i;
    }
    rotacao.push_back(entrada);
    if (i == c) return std::nullopt;
    return entrada;
}

// Draws up to five times from the rotation, looking for a level not in use. The draws change the
// rotation and the pass counts without saving, so each way out saves before it returns.
int MultiplayerConfiguration::getNextRandomLevel(const std::vector<std::string>& levelsInUse, int myVictories,
                                                 int otherVictories, int lowestVersion) {
    std::lock_guard lock(lock_);
    const int limite = levelLimitBasedOnStarsAndMyVictories(myVictories, otherVictories, lowestVersion);
    std::optional<std::string> aceita;
    int sorteioAceito = -1;
    for (int sorteio = 0; sorteio < kSorteios; ++sorteio) {
        auto q = nextRandomLevelLimit(limite);
        if (!q) {
            save();
            // This fallback ignores levelsInUse, so it may return a level already being played;
            // the one at the end of the method does the same.
            return sorteia(limite);
        }
        if (std::find(levelsInUse.begin(), levelsInUse.end(), *q) == levelsInUse.end()) {
            aceita = q, sorteioAceito = sorteio;
            break;
        }
        // A level in use is passed over on its first three draws and taken on the fourth.
        auto contagem = removedFromRandomGameList_.find(*q);
        // No entry and a stored "0" behave alike: both become "1" and the level is passed over.
        // The counts live in a saved field, so passes add up over separate calls.
        if (contagem == removedFromRandomGameList_.end()) {
            removedFromRandomGameList_[*q] = "1";
            continue;
        }
        const int vezes = multiplayer_text::intFromText(contagem->second);
        if (vezes <= kVezesPassadoAntesDeAceitar) {
            contagem->second = std::to_string(vezes + 1);
            continue;
        }
        aceita = q, sorteioAceito = sorteio;
        break;
    }
    if (aceita && sorteioAceito < kSorteios - 1) {
        // Starts the count again, so a level accepted while in use must be passed over three more
        // times before it is taken again.
        removedFromRandomGameList_[*aceita] = "0";
        save();
        return multiplayer_text::intFromText(*aceita);
    }
    save();
    return sorteia(limite);
}

std::optional<std::vector<std::string>> MultiplayerConfiguration::randomGameList() const {
    std::lock_guard lock(lock_);
    return randomGameList_;
}

std::map<std::string, std::string> MultiplayerConfiguration::removedFromRandomGameList() const {
    std::lock_guard lock(lock_);
    return removedFromRandomGameList_;
}

// --- Interstitial pacing and messages ----------------------------------------------------------

namespace {
// The group key of an A/B group: 1 "conv", 2 "mod", 3 "ag"; nothing for any other group.
const char* chaveDoGrupo(int grupo) {
    switch (grupo) {
        case 1: return "conv";
        case 2: return "mod";
        case 3: return "ag";
        default: return nullptr;
    }
}
}  // namespace

int MultiplayerConfiguration::getMinLevelBeforeInterstition() const {
    std::lock_guard lock(lock_);
    const char* chave =
        chaveDoGrupo(ZoraduvAROverEvedeza::sharedABTestManager().getTestForTestKey("kABTEST_min_level_before_int"));
    // The null test comes first, so a group without a key never indexes the settings. 9999 is the
    // answer both for such a group and for a setting that is missing or not a number.
    if (!chave || !minLevelsBeforeIntsDic_[chave].isNumber()) return 9999;
    return static_cast<int>(minLevelsBeforeIntsDic_[chave].asInteger());
}

double MultiplayerConfiguration::getMinIntervalBetweenInterstition() const {
    std::lock_guard lock(lock_);
    const char* chave = chaveDoGrupo(
        ZoraduvAROverEvedeza::sharedABTestManager().getTestForTestKey("kABTEST_min_interval_between_int"));
    if (!chave || !minIntervalBetweenIntsDic_[chave].isNumber()) return 999999999.0;
    return minIntervalBetweenIntsDic_[chave].asReal();
}

int MultiplayerConfiguration::getMessageTypeForUser() const {
    std::lock_guard lock(lock_);
    switch (whereisUser_) {
        case 0: return messageTypeForUnknown_;
        case 1: return messageTypeForCalifornia_;
        case 2: return messageTypeForRestOfWorld_;
        // updateWhereisUser stores any number unchecked; those outside 0 to 2 end here with type
        // 0.
        default: return 0;
    }
}

std::optional<std::string> MultiplayerConfiguration::getMessagePopUp() const {
    std::lock_guard lock(lock_);
    if (DataHelper::isEmpty(personalizedMessage_)) return std::nullopt;
    return personalizedMessage_;
}

void MultiplayerConfiguration::updateWhereisUser(int where) {
    std::lock_guard lock(lock_);
    whereisUser_ = where;
}
