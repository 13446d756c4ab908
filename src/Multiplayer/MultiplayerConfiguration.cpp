// MultiplayerConfiguration: life cycle, the download of the remote members and the file.
#include "Multiplayer/MultiplayerConfiguration.h"

#include <algorithm>
#include <climits>
#include <cfloat>
#include <cmath>

#include "Multiplayer/MultiplayerText.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/kept_entries.h"
#include "platform/storage/kept_file.h"
#include "platform/data/json.h"
#include "platform/device/device_profile.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "services/remote_config/file_server.h"

using platform::Value;

namespace {

constexpr const char* kNomeDoArquivo = "multiplayerConfig.plist";
constexpr const char* kDono = "Your multiplayer settings file";  // the file, as the player is told of its copy
constexpr const char* kCaminhoDoDocumento = "/vantoro/config.json";
// Bounds of the wait between two tries of the download; noInformationReturned clamps to them, so
// the first wait is the lower one though the stored delay starts at 0.
constexpr double kMenorEspera = 2.0;
constexpr double kMaiorEspera = 600.0;

// Returns a reference to the pointer itself, so that sharedMultiplayerConfiguration can both test
// it and fill it. It is null until the first use, and the object is never deleted.
MultiplayerConfiguration*& instancia() {
    static MultiplayerConfiguration* configuracao = nullptr;
    return configuracao;
}

// The retry delay of the download lives for the run; it starts at 0.
double gEsperaParaTentarDeNovo = 0.0;

// Shown pop-ups by default from September 2012 on, by the device's calendar.
bool getShowPopUpDefaultValue() {
    const auto hoje =
        platform::localDateParts(platform::calendarNow(), platform::DeviceProfile::current().timeZone);
    return hoje.year > 2012 || hoje.month > 8;
}

// Builds the dictionary form in which the interstitial settings are held, so that defaults, file
// and remote document share one type. A key given twice keeps its last value.
Value valoresPadrao(std::initializer_list<std::pair<const char*, int>> valores) {
    Value::Dict dict;
    for (const auto& [chave, valor] : valores) dict[chave] = Value(valor);
    return Value(std::move(dict));
}

int inteiroLimitado(double valor) {
    // NaN has to go first: every comparison with it is false, so std::clamp would hand it back,
    // and casting it to int is undefined.
    if (std::isnan(valor)) return 0;
    // The clamp comes before the cast because a double outside int's range has no defined
    // conversion. 3e10 becomes 2147483647, and 2.9 becomes 2, as the cast cuts towards zero.
    return static_cast<int>(std::clamp(valor, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Remote scalars are converted as their field's type says: numbers, truths and texts that
// start with a number. Values no such field could hold (null, lists, objects) are left out.
std::optional<bool> comoVerdade(const platform::Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    // Any number other than zero is true, so 0.5 counts as true and is not cut to 0 first.
    if (v.is_number()) return v.get<double>() != 0.0;
    if (v.is_string()) return multiplayer_text::boolFromText(v.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<int> comoInteiro(const platform::Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number_integer()) {
        // An unsigned number is read as unsigned: one above the range of long long would otherwise
        // turn negative and end at INT_MIN instead of INT_MAX. Going through double loses digits
        // only above 2^53, far beyond what the clamp lets through.
        const auto n = v.is_number_unsigned() ? static_cast<double>(v.get<unsigned long long>())
                                              : static_cast<double>(v.get<long long>());
        return inteiroLimitado(n);
    }
    if (v.is_number()) return inteiroLimitado(v.get<double>());
    if (v.is_string()) return multiplayer_text::intFromText(v.get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<float> comoFloat(const platform::Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
    if (v.is_number()) return static_cast<float>(v.get<double>());
    if (v.is_string()) return multiplayer_text::floatFromText(v.get_ref<const std::string&>());
    return std::nullopt;
}

// Keeps integers as integers and the rest as reals, so 7 does not come back as 7.0. It must be
// given a number; both callers test is_number first.
Value numeroDoJson(const platform::Json& v) {
    if (v.is_number_integer()) return Value(v.is_number_unsigned() ? static_cast<long long>(v.get<unsigned long long>())
                                                                   : v.get<long long>());
    return Value(v.get<double>());
}

// A list of numbers: the numeric elements of a JSON array.
std::optional<Value> comoListaDeNumeros(const platform::Json& v) {
    // Nullopt and an empty list differ for dataReceived: the first leaves the field as it was, the
    // second replaces it.
    if (!v.is_array()) return std::nullopt;
    Value::Array lista;
    // Elements of another kind are dropped and the rest close up in order: [1, "7", 28] gives [1,
    // 28].
    for (const auto& elemento : v)
        if (elemento.is_number()) lista.push_back(numeroDoJson(elemento));
    return Value(std::move(lista));
}

// A dictionary of numbers: the numeric members of a JSON object.
std::optional<Value> comoDicionarioDeNumeros(const platform::Json& v) {
    // As with the lists, something that is not an object leaves the field alone, while an object
    // without a single number gives an empty dictionary that replaces it.
    if (!v.is_object()) return std::nullopt;
    Value::Dict dict;
    for (const auto& [chave, valor] : v.items())
        if (valor.is_number()) dict[chave] = numeroDoJson(valor);
    return Value(std::move(dict));
}

// The caller names T and passes the function that turns one value into it, so one loop serves the
// dictionaries of numbers and those of texts.
template <class T>
std::map<std::string, T> dicionario(const Value& v, T (*converte)(const Value&)) {
    std::map<std::string, T> out;
    for (const auto& [chave, valor] : v.asDict()) out[chave] = converte(valor);
    return out;
}

// The file's integers are 64 bits wide; 3000000000 is brought down to 2147483647 instead of
// wrapping to a negative number.
int inteiroDe(const Value& v) { return static_cast<int>(std::clamp<std::int64_t>(v.asInteger(), INT_MIN, INT_MAX)); }
// A free function around asString, because dicionario takes a plain function pointer and a member
// function is not one.
std::string textoDe(const Value& v) { return v.asString(); }

// The way back from dicionario, for the save. T has to be something a Value can be built from;
// here it is int or std::string.
template <class T>
Value paraValor(const std::map<std::string, T>& mapa) {
    Value::Dict dict;
    for (const auto& [chave, valor] : mapa) dict[chave] = Value(valor);
    return Value(std::move(dict));
}

// Items that are not texts are passed over; order and duplicates stay.
std::vector<std::string> listaDeTextos(const Value& v) {
    std::vector<std::string> out;
    for (const auto& item : v.asArray())
        if (item.isString()) out.push_back(item.asString());
    return out;
}

Value paraValor(const std::vector<std::string>& lista) {
    Value::Array array(lista.begin(), lista.end());
    return Value(std::move(array));
}

}  // namespace

// Every object starts from the defaults, the shared one and the temporary that storedEntries makes
// alike. Nothing is read from the file until load is called.
MultiplayerConfiguration::MultiplayerConfiguration() { reset(); }

// The table load checks the file against: key, the words the player reads about it, and the rule
// its value must meet. The keys must be spelled as in paraArquivo and leArquivo. A new stored
// field needs its place in all three and a default in reset.
std::vector<platform::KeptEntry> MultiplayerConfiguration::storedEntries() {
    using platform::EntryRule;
    // What a first start holds (shown pop-ups depend on the date), as a save writes it.
    const Value padrao = MultiplayerConfiguration().paraArquivo();
    // The flags at the end of some rows mark the entries that may be absent. They belong to the
    // three std::optional members, which paraArquivo leaves out of the file while they hold
    // nothing.
    const EntryRule flag = EntryRule::flag();
    // Numbers the configuration document sets are whatever its ints and floats hold; poke days
    // are days of the month; counters never go below 0.
    const EntryRule numero = EntryRule::real(-DBL_MAX, DBL_MAX);
    std::vector<platform::KeptEntry> tabela = {
        {"lastPokeDay", "the days you last poked each match", EntryRule::dictionaryOf(EntryRule::integer(1, 31))},
        {"shouldUseMultiplayer", "whether multiplayer is on", flag},
        {"hasAskedForToken", "whether the game asked for notifications", flag},
        {"minMultiplayerVersion", "the least multiplayer version", EntryRule::anyInt()},
        {"gameLocalDBExpirationTime", "the age at which matches are fetched again", EntryRule::real(-FLT_MAX, FLT_MAX)},
        {"randomGameList", "the rotation of random levels", EntryRule::listOf(EntryRule::text()), Value(), true},
        {"removedFromRandomGameList", "the random levels passed over", EntryRule::dictionaryOf(EntryRule::text())},
        {"hasSyncronizedAtLeastOnce", "whether your matches were ever synchronised", flag},
        {"shortLinkList", "the short links", EntryRule::dictionaryOf(EntryRule::text())},
        {"userIdsThatAlreadyHaveSendNotification", "the friends already told of your matches",
         EntryRule::listOf(EntryRule::text())},
        {"racesConsideredForAchievement", "the races counted for achievements", EntryRule::dictionaryOf(EntryRule::anyInt())},
        {"sendSMSOrEmailDictionary", "the invitations counted for achievements", EntryRule::dictionaryOf(EntryRule::count())},
        {"shouldShowPopUps", "whether pop-ups are shown", flag},
        {"numberOfCancelPressedOnFacebookRequest", "the count of Facebook requests you cancelled", EntryRule::count()},
        {"triedToSendRequestCounter", "the count of Facebook requests held back", EntryRule::count()},
        {"shouldSendAppRequests", "whether Facebook requests are sent", flag},
        {"lastEtag", "the configuration's tag", EntryRule::text(), Value(), true},
        {"messageTypeForCalifornia", "the message for California", EntryRule::anyInt()},
        {"messageTypeForRestOfWorld", "the message for the rest of the world", EntryRule::anyInt()},
        {"messageTypeForUnknown", "the message for an unknown place", EntryRule::anyInt()},
        {"whereisUser", "where you are", EntryRule::anyInt()},
        {"retentionDays", "the retention days", EntryRule::listOf(numero)},
        {"minLevelsBeforeIntsDic", "the levels before interstitials", EntryRule::dictionaryOf(numero)},
        {"minIntervalBetweenIntsDic", "the time between interstitials", EntryRule::dictionaryOf(numero)},
        {"personalizedMessage", "the message of the day", EntryRule::text(), Value(), true},
    };
    // Defaults are taken from what a fresh object would save, so they are written down only in
    // reset. Optional entries are skipped because a fresh object has no value for them.
    for (platform::KeptEntry& e : tabela)
        if (!e.optional) e.byDefault = padrao[e.key];
    return tabela;
}

MultiplayerConfiguration& MultiplayerConfiguration::sharedMultiplayerConfiguration() {
    // Created at the first call, with defaults only; load has to be called for the saved values to
    // come in.
    if (!instancia()) instancia() = new MultiplayerConfiguration();
    return *instancia();
}

void MultiplayerConfiguration::resetForTests() {
    // Comes before the lock and the reset, so that the connection is done with this object before
    // its state is renewed.
    AsyncronousConnection::sharedAsyncronousConnection().abandon(&sharedMultiplayerConfiguration());
    auto& c = sharedMultiplayerConfiguration();
    std::lock_guard lock(c.lock_);
    c.reset();
    c.randomGameList_.reset();
    // reset leaves the tag of a download under way alone, and the retry delay is no member at all,
    // so both are cleared here by hand.
    c.etagRecebido_.reset();
    gEsperaParaTentarDeNovo = 0.0;
}

// Gives the stored delay, not the wait last used: 0 before any failure and 4 after the first one,
// which waited 2.
double MultiplayerConfiguration::retryDelayForTests() { return gEsperaParaTentarDeNovo; }

// Worked out at each call, so it follows the profile in use at that moment.
std::filesystem::path MultiplayerConfiguration::filePath() {
    return platform::Profile::shared().documents() / kNomeDoArquivo;
}

void MultiplayerConfiguration::reset() {
    // load, resetForTests and dataReceived hold lock_ while they call reset or save, which lock it
    // again, so lock_ has to be a recursive mutex.
    std::lock_guard lock(lock_);
    lastPokeDay_.clear();
    shouldUseMultiplayer_ = true;
    hasAskedForToken_ = false;
    minMultiplayerVersion_ = 1;
    gameLocalDBExpirationTime_ = 2.0;
    shouldShowPopUps_ = getShowPopUpDefaultValue();
    shouldSendAppRequests_ = true;
    // An empty optional means "never set" and is left out of the file, which is not the same as an
    // empty text or list.
    lastEtag_.reset();
    randomGameList_.reset();
    removedFromRandomGameList_.clear();
    hasSyncronizedAtLeastOnce_ = false;
    shortLinkList_.clear();
    userIdsThatAlreadyHaveSendNotification_.clear();
    racesConsideredForAchievement_.clear();
    sendSMSOrEmailDictionary_.clear();
    numberOfCancelPressedOnFacebookRequest_ = 0;
    triedToSendRequestCounter_ = 0;
    whereisUser_ = 0;
    messageTypeForCalifornia_ = 0;
    messageTypeForRestOfWorld_ = 0;
    messageTypeForUnknown_ = 0;
    personalizedMessage_.reset();
    retentionDays_ = Value(Value::Array{Value(1), Value(7), Value(28)});
    // Both dictionaries use the same three keys. A remote document replaces a whole dictionary, so
    // these defaults do not fill in for keys it leaves out.
    minLevelsBeforeIntsDic_ = valoresPadrao({{"ag", 3}, {"mod", 6}, {"conv", 10}});
    minIntervalBetweenIntsDic_ = valoresPadrao({{"ag", 60}, {"mod", 180}, {"conv", 300}});
}

// readKeptFile drives the reading: it calls readAt for a path and acts on the shape that comes
// back, and the last lambda moves a damaged file aside. What readAt leaves in the members and in
// putBack is then reported, dropped or saved. The lock is held throughout, so other threads see
// either the old settings or the finished result.
void MultiplayerConfiguration::load() {
    std::lock_guard lock(lock_);
    reset();
    // The file is read entry by entry against the table of its keys: one of another kind or out
    // of its range goes back to its default, and every other keeps its value. A file that cannot
    // be read (nothing of it kept), or is not whole so beside its copy, is kept aside, so that the
    // next save does not write over it, and the copy of the last good save is read instead (as it
    // is when the file has gone); without one, what was read is loaded, the player told of what
    // went back, and saved back at once. A file that lacks keys with no copy beside it is an older
    // game's: what it lacks keeps its default. An empty dictionary is no file the game wrote.
    const std::vector<platform::KeptEntry> table = storedEntries();
    platform::PutBack putBack;
    auto readAt = [&](const std::filesystem::path& path, const platform::KeptFileReading& how) {
        // readAt can run more than once, for the file and then for its copy; only the repairs of
        // the last reading may be reported.
        putBack = {};
        auto value = platform::readPropertyListFile(path, platform::kKeptFileLimit);
        if (!value || !value->isDict() || value->asDict().empty()) return platform::KeptFileShape::unreadable;
        // The damaged file, when there is one, is read too, so that repairDictionary can draw on
        // it for single entries. It is used only if it holds a dictionary.
        std::optional<Value> copy;
        if (how.damagedCopy)
            if (auto read = platform::readPropertyListFile(*how.damagedCopy, platform::kKeptFileLimit); read && read->isDict())
                copy = std::move(*read);
        Value::Dict stored = std::move(*value).asDict();
        // The keys it holds, and those of them that are damaged: all of them, nothing kept.
        size_t held = 0, damaged = 0;
        for (const platform::KeptEntry& e : table) {
            const auto at = stored.find(e.key);
            if (at == stored.end()) continue;
            ++held;
            // Checked on a copy, since checkEntry gets a pointer and may change the value. The
            // count must describe the file as it was read, before the repair below alters stored.
            Value v = at->second;
            if (platform::checkEntry(&v, e.rule) != platform::EntryFault::none) ++damaged;
        }
        bool lacking = false;
        platform::repairDictionary(stored, table, how.currentVersionOnly, putBack, copy ? &*copy : nullptr, &lacking);
        // With 5 known keys held and all 5 damaged the file counts as unreadable, unless some
        // entry could be taken from the copy. With 4 of 5 damaged it goes on, and the one good
        // value is kept. A file that holds none of the known keys is not stopped here.
        if (held > 0 && damaged >= held && putBack.fromCopy.empty()) return platform::KeptFileShape::unreadable;
        // An earlier reading may have filled the members, and leArquivo leaves a scalar alone when
        // its key is missing, so the defaults must be put back first.
        reset();
        leArquivo(Value(std::move(stored)));
        // Tested before lacking: a file that is both repaired and short of keys counts as damaged,
        // so that the player hears of the repair.
        if (!putBack.empty()) return platform::KeptFileShape::damaged;
        return lacking ? platform::KeptFileShape::older : platform::KeptFileShape::whole;
    };
    const platform::KeptFileRead kept = platform::readKeptFile(filePath(), readAt, [](const std::filesystem::path& path) {
        return platform::moveDamagedFileAside(path, "multiplayer settings");
    });
    // Decides what the player reads: the list of entries put back when the file itself was kept,
    // otherwise that the settings start from their defaults.
    const bool asItWas = kept.source == platform::KeptFileSource::asItWas;
    platform::reportKeptFileDamage(kept, {"Your multiplayer settings were damaged", "Your multiplayer settings were missing",
                                          "what they held at your last save",
                                          asItWas ? platform::describePutBack(putBack)
                                                  : "they start again from their defaults"});
    // What was read last is what is kept: nothing, when nothing could be read.
    if (kept.source == platform::KeptFileSource::missing || kept.source == platform::KeptFileSource::lost) reset();
    // What was read (or a first start's defaults) takes the place of a file that went aside.
    if (kept.saveBack()) save();
}

// Each key of the file over its default; a key of the wrong kind keeps the default.
void MultiplayerConfiguration::leArquivo(const Value& f) {
    // The three lambdas write to a field only when the key holds the right kind, so the default
    // set by reset survives a missing key.
    auto verdade = [&](const char* chave, bool& campo) {
        if (f[chave].isNumber()) campo = f[chave].asBool();
    };
    auto inteiro = [&](const char* chave, int& campo) {
        if (f[chave].isNumber()) campo = inteiroDe(f[chave]);
    };
    auto texto = [&](const char* chave, std::optional<std::string>& campo) {
        if (f[chave].isString()) campo = f[chave].asString();
    };
    // Dictionaries like this one are taken over without a test of their kind; load has put the
    // entries through repairDictionary before this runs.
    lastPokeDay_ = dicionario<int>(f["lastPokeDay"], inteiroDe);
    verdade("shouldUseMultiplayer", shouldUseMultiplayer_);
    verdade("hasAskedForToken", hasAskedForToken_);
    inteiro("minMultiplayerVersion", minMultiplayerVersion_);
    if (f["gameLocalDBExpirationTime"].isNumber())
        gameLocalDBExpirationTime_ = static_cast<float>(f["gameLocalDBExpirationTime"].asReal());
    // A missing list stays nullopt and is left out again at the next save, whereas an empty list
    // in the file is kept as an empty list.
    if (f["randomGameList"].isArray()) randomGameList_ = listaDeTextos(f["randomGameList"]);
    removedFromRandomGameList_ = dicionario<std::string>(f["removedFromRandomGameList"], textoDe);
    verdade("hasSyncronizedAtLeastOnce", hasSyncronizedAtLeastOnce_);
    shortLinkList_ = dicionario<std::string>(f["shortLinkList"], textoDe);
    userIdsThatAlreadyHaveSendNotification_ = listaDeTextos(f["userIdsThatAlreadyHaveSendNotification"]);
    racesConsideredForAchievement_ = dicionario<int>(f["racesConsideredForAchievement"], inteiroDe);
    sendSMSOrEmailDictionary_ = dicionario<int>(f["sendSMSOrEmailDictionary"], inteiroDe);
    verdade("shouldShowPopUps", shouldShowPopUps_);
    inteiro("numberOfCancelPressedOnFacebookRequest", numberOfCancelPressedOnFacebookRequest_);
    inteiro("triedToSendRequestCounter", triedToSendRequestCounter_);
    verdade("shouldSendAppRequests", shouldSendAppRequests_);
    texto("lastEtag", lastEtag_);
    inteiro("messageTypeForCalifornia", messageTypeForCalifornia_);
    inteiro("messageTypeForRestOfWorld", messageTypeForRestOfWorld_);
    inteiro("messageTypeForUnknown", messageTypeForUnknown_);
    inteiro("whereisUser", whereisUser_);
    // Kept as the Value it was read as, so whole numbers and reals stay what they were in the
    // file.
    if (f["retentionDays"].isArray()) retentionDays_ = f["retentionDays"];
    if (f["minLevelsBeforeIntsDic"].isDict()) minLevelsBeforeIntsDic_ = f["minLevelsBeforeIntsDic"];
    if (f["minIntervalBetweenIntsDic"].isDict()) minIntervalBetweenIntsDic_ = f["minIntervalBetweenIntsDic"];
    texto("personalizedMessage", personalizedMessage_);
}

// Takes no lock itself: save already holds it, and storedEntries calls this on a temporary that
// nobody else can see. Each key written here needs its row in storedEntries and its line in
// leArquivo, or it would not come back.
Value MultiplayerConfiguration::paraArquivo() const {
    Value::Dict f;
    f["lastPokeDay"] = paraValor(lastPokeDay_);
    f["shouldUseMultiplayer"] = Value(shouldUseMultiplayer_);
    f["hasAskedForToken"] = Value(hasAskedForToken_);
    f["minMultiplayerVersion"] = Value(minMultiplayerVersion_);
    // Narrowed to float, although the member is a double: a 0.1 given to the setter comes back
    // from the file as about 0.1000000015.
    f["gameLocalDBExpirationTime"] = Value(static_cast<float>(gameLocalDBExpirationTime_));
    if (randomGameList_) f["randomGameList"] = paraValor(*randomGameList_);
    f["removedFromRandomGameList"] = paraValor(removedFromRandomGameList_);
    f["hasSyncronizedAtLeastOnce"] = Value(hasSyncronizedAtLeastOnce_);
    f["shortLinkList"] = paraValor(shortLinkList_);
    f["userIdsThatAlreadyHaveSendNotification"] = paraValor(userIdsThatAlreadyHaveSendNotification_);
    f["racesConsideredForAchievement"] = paraValor(racesConsideredForAchievement_);
    f["sendSMSOrEmailDictionary"] = paraValor(sendSMSOrEmailDictionary_);
    f["shouldShowPopUps"] = Value(shouldShowPopUps_);
    f["numberOfCancelPressedOnFacebookRequest"] = Value(numberOfCancelPressedOnFacebookRequest_);
    f["triedToSendRequestCounter"] = Value(triedToSendRequestCounter_);
    f["shouldSendAppRequests"] = Value(shouldSendAppRequests_);
    if (lastEtag_) f["lastEtag"] = Value(*lastEtag_);
    f["messageTypeForCalifornia"] = Value(messageTypeForCalifornia_);
    f["messageTypeForRestOfWorld"] = Value(messageTypeForRestOfWorld_);
    f["messageTypeForUnknown"] = Value(messageTypeForUnknown_);
    f["whereisUser"] = Value(whereisUser_);
    f["retentionDays"] = retentionDays_;
    f["minLevelsBeforeIntsDic"] = minLevelsBeforeIntsDic_;
    f["minIntervalBetweenIntsDic"] = minIntervalBetweenIntsDic_;
    if (personalizedMessage_) f["personalizedMessage"] = Value(*personalizedMessage_);
    return Value(std::move(f));
}

void MultiplayerConfiguration::save() {
    std::lock_guard lock(lock_);
    // If the settings cannot be turned into a property list, nothing is written and the file on
    // disk stays as it was.
    if (const auto bytes = platform::writePropertyList(paraArquivo())) platform::writeKeptFile(filePath(), *bytes, kDono);
}

// Only starts the request. The answer comes back to this object through eTagReceived and
// dataReceived, or through noInformationReturned, which plans another try.
void MultiplayerConfiguration::updateConfigurationFromServer() {
    AsyncronousConnection::sharedAsyncronousConnection().httpRequest(remote_config::fileServerURL(kCaminhoDoDocumento),
                                                                     std::nullopt, this);
}

// The tag is only set aside here. It becomes lastEtag_ once dataReceived has accepted the
// document, so a document that cannot be parsed never leaves its tag behind as the current one.
void MultiplayerConfiguration::eTagReceived(const std::string& etag) {
    std::lock_guard lock(lock_);
    etagRecebido_ = etag;
}

void MultiplayerConfiguration::dataReceived(const std::optional<std::string>& data) {
    if (!data) return;
    auto documento = platform::parseJson(*data, kCaminhoDoDocumento);
    // Anything but an object is dropped before the lock is taken, with no field changed and
    // nothing saved.
    if (!documento || !documento->is_object()) return;
    std::lock_guard lock(lock_);
    const platform::Json& d = *documento;
    // The pointer leads into documento, which lives until the end of this method; null means the
    // member is absent.
    auto membro = [&](const char* nome) -> const platform::Json* {
        auto it = d.find(nome);
        return it == d.end() ? nullptr : &*it;
    };
    // A member that is absent or cannot be converted leaves its field alone: "multiplayer": null
    // changes nothing, while "multiplayer": 0 turns it off. The document may therefore carry only
    // the settings it wants to change.
    auto verdade = [&](const char* nome, bool& campo) {
        if (auto* v = membro(nome))
            if (auto valor = comoVerdade(*v)) campo = *valor;
    };
    auto inteiro = [&](const char* nome, int& campo) {
        if (auto* v = membro(nome))
            if (auto valor = comoInteiro(*v)) campo = *valor;
    };
    verdade("multiplayer", shouldUseMultiplayer_);
    inteiro("version", minMultiplayerVersion_);
    if (auto* v = membro("gameExpiration"))
        if (auto valor = comoFloat(*v)) gameLocalDBExpirationTime_ = *valor;
    // From here on several names in the document are shorter than the keys of the saved file, so
    // the two sets must not be mixed up.
    verdade("ssppups", shouldShowPopUps_);
    verdade("shouldSendAppRequests", shouldSendAppRequests_);
    inteiro("msfc", messageTypeForCalifornia_);
    inteiro("msfr", messageTypeForRestOfWorld_);
    inteiro("msfu", messageTypeForUnknown_);
    if (auto* v = membro("retention"))
        if (auto valor = comoListaDeNumeros(*v)) retentionDays_ = *valor;
    // The dictionary is replaced, not merged: {"ag": 5} leaves "ag" as its only key, without the
    // earlier "mod" and "conv".
    if (auto* v = membro("min_level"))
        if (auto valor = comoDicionarioDeNumeros(*v)) minLevelsBeforeIntsDic_ = *valor;
    if (auto* v = membro("min_interval"))
        if (auto valor = comoDicionarioDeNumeros(*v)) minIntervalBetweenIntsDic_ = *valor;
    // Only a text is accepted, with no conversion from numbers; without one the earlier message
    // stays.
    if (auto* v = membro("msg"); v && v->is_string()) personalizedMessage_ = v->get<std::string>();
    // Needs eTagReceived to have come first. If this answer brought no tag, lastEtag_ is emptied,
    // since the old tag belongs to an earlier document.
    lastEtag_ = etagRecebido_;
    etagRecebido_.reset();
    // Saves the whole state, so changes made through the setters and not yet saved reach the file
    // as well.
    save();
}

void MultiplayerConfiguration::noInformationReturned() {
    // The stored delay doubles with each failure, giving waits of 2, 4, 8 and so on up to 512. The
    // next would be 1024 and is held at 600, as are all later ones. A successful download does not
    // bring it back down.
    const double espera = std::clamp(gEsperaParaTentarDeNovo, kMenorEspera, kMaiorEspera);
    // Looks the shared object up when the time comes instead of capturing this, so the waiting
    // task holds no pointer to the object.
    platform::RunLoop::main().after(espera, [] { sharedMultiplayerConfiguration().updateConfigurationFromServer(); });
    gEsperaParaTentarDeNovo = espera * 2.0;
}

// --- Settings ---------------------------------------------------------------------------------

bool MultiplayerConfiguration::shouldUseMultiplayer() const {
    // The getters are const and still lock, so lock_ has to be mutable. Each one copies the value
    // out while the lock is held.
    std::lock_guard lock(lock_);
    return shouldUseMultiplayer_;
}

void MultiplayerConfiguration::setShouldUseMultiplayer(bool value) {
    // The setters change memory only; the file follows at the next save.
    std::lock_guard lock(lock_);
    shouldUseMultiplayer_ = value;
}

int MultiplayerConfiguration::minMultiplayerVersion() const {
    std::lock_guard lock(lock_);
    return minMultiplayerVersion_;
}

void MultiplayerConfiguration::setMinMultiplayerVersion(int value) {
    std::lock_guard lock(lock_);
    minMultiplayerVersion_ = value;
}

double MultiplayerConfiguration::gameLocalDBExpirationTime() const {
    std::lock_guard lock(lock_);
    // Holds the full double until the settings are loaded again; only the saved form is narrowed.
    return gameLocalDBExpirationTime_;
}

void MultiplayerConfiguration::setGameLocalDBExpirationTime(double seconds) {
    std::lock_guard lock(lock_);
    gameLocalDBExpirationTime_ = seconds;
}

bool MultiplayerConfiguration::hasSyncronizedAtLeastOnce() const {
    std::lock_guard lock(lock_);
    return hasSyncronizedAtLeastOnce_;
}

void MultiplayerConfiguration::setHasSyncronizedAtLeastOnce(bool value) {
    std::lock_guard lock(lock_);
    hasSyncronizedAtLeastOnce_ = value;
}

bool MultiplayerConfiguration::hasAskedForToken() const {
    std::lock_guard lock(lock_);
    return hasAskedForToken_;
}

void MultiplayerConfiguration::setHasAskedForToken(bool value) {
    std::lock_guard lock(lock_);
    hasAskedForToken_ = value;
}

std::map<std::string, std::string> MultiplayerConfiguration::shortLinkList() const {
    std::lock_guard lock(lock_);
    // The whole map is copied, so the caller can walk through it while another thread changes the
    // original; changing the copy has no effect here.
    return shortLinkList_;
}

bool MultiplayerConfiguration::shouldShowPopUps() const {
    std::lock_guard lock(lock_);
    return shouldShowPopUps_;
}

bool MultiplayerConfiguration::shouldSendAppRequests() const {
    std::lock_guard lock(lock_);
    return shouldSendAppRequests_;
}

Value MultiplayerConfiguration::retentionDays() const {
    std::lock_guard lock(lock_);
    return retentionDays_;
}

std::optional<std::string> MultiplayerConfiguration::lastEtag() const {
    std::lock_guard lock(lock_);
    // Nullopt when no document has been accepted yet, or when the last one accepted came without a
    // tag.
    return lastEtag_;
}
