#include "progression/ProgressFile.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/kept_entries.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "progression/Records.h"
#include "progression/ShopState.h"
#include "progression/UnreadableFile.h"

using platform::Value;

std::filesystem::path ProgressFile::filePath() { return platform::Profile::shared().documents() / kNomeDoArquivo; }

namespace {
constexpr const char* kWhose = "Your progress file";  // the file, as the player is told of its copy

// The lengths of the progress lists the game's older versions wrote: 134 entries, which name no
// version, and each length at which the loader (Records::inicia) takes one more part: the
// version, the shop, the best times of worlds 1 to 4 (with the leaderboard explanation's flag),
// worlds 5 to 8, the daily streak, and the three later flags one by one. Version 46 writes 271.
// Any other length is a list cut short.
constexpr size_t kOlderLengths[] = {134, 135, 136, 169, 265, 268, 269, 270};
constexpr size_t kOldestList = 134;
// Older versions wrote shop arrays of 11 and 13 entries.
constexpr size_t kOlderShops[] = {11, 13};
constexpr size_t kVersion = 134;  // the entry of the list's version

template <size_t N>
bool isOneOf(size_t n, const size_t (&values)[N]) {
    return std::find(std::begin(values), std::end(values), n) != std::end(values);
}

// What a read found of the progress file, entry by entry (its table: the progress array's entries,
// Records::storedEntries, the shop's inside it, ShopState::storedEntries, and the two switches).
struct ProgressEntriesRead {
    platform::PutBack putBack;    // the entries that went back to their defaults or came from the copy
    bool older = false;           // an older version's list, upgraded by Records::inicia
    bool progressLost = false;    // not one entry of the progress array could be kept
};

// Reads every entry of the file in `value` (an array whose first element is an array) in place:
// one missing, of another kind or out of its range goes back to its default, or to the value of
// `copy` (a copy that is not whole either; null for none) there when that is whole. An older
// version's list (one of the lengths it wrote, naming a version before 46; 134 entries name none)
// lacks what it lacks and keeps it lacking, for Records::inicia to upgrade, unless only the
// current version is whole here (beside a copy); any other list (version 46 writes 271 entries,
// a shop of 14 and the two sound switches, a later version no fewer) lacks entries it was cut
// from, and names version 46 or later (a list that names an older version than its length is
// damaged there).
ProgressEntriesRead readProgressEntries(Value& value, bool currentVersionOnly, const Value* copy) {
    ProgressEntriesRead read;
    Value::Array file = std::move(value).asArray();
    Value::Array progress = std::move(file[0]).asArray();
    const size_t n = progress.size();
    std::vector<platform::KeptEntry> table = Records::storedEntries();
    const platform::EntryRule olderVersion = platform::EntryRule::integer(0, Records::kVersaoDoFormato - 1);
    Value named = n > kVersion ? progress[kVersion] : Value();
    read.older = !currentVersionOnly &&
                 (n == kOldestList ||
                  (isOneOf(n, kOlderLengths) && platform::checkEntry(&named, olderVersion) == platform::EntryFault::none));
    if (read.older) table[kVersion].rule = olderVersion;
    const Value* copyProgress = copy != nullptr ? &(*copy)[0] : nullptr;
    platform::repairList(progress, table, !read.older, read.putBack, copyProgress);
    // Nothing of the progress array kept: the loader takes it as a lost progress (a new game).
    read.progressLost = read.putBack.toDefault.size() >= (read.older ? std::min(n, table.size()) : table.size());
    if (read.progressLost) progress.clear();
    const size_t shopIndex = static_cast<size_t>(Records::kIndiceDaLoja);
    if (progress.size() > shopIndex && progress[shopIndex].isArray()) {
        Value::Array shop = std::move(progress[shopIndex]).asArray();
        const bool olderShop = read.older && isOneOf(shop.size(), kOlderShops);
        const Value* copyShop = copyProgress != nullptr ? &(*copyProgress)[shopIndex] : nullptr;
        platform::repairList(shop, ShopState::storedEntries(), !olderShop, read.putBack, copyShop);
        progress[shopIndex] = Value(std::move(shop));
    }
    platform::repairList(file, ProgressFile::storedEntries(), !read.older, read.putBack, copy);
    file[0] = Value(std::move(progress));
    value = Value(std::move(file));
    return read;
}
}  // namespace

const std::vector<platform::KeptEntry>& ProgressFile::storedEntries() {
    static const auto* entries = new std::vector<platform::KeptEntry>{
        {"", "your progress", platform::EntryRule{platform::EntryKind::list}, Value(Value::Array{})},
        {"", "the music switch", platform::EntryRule::flag(), Value(GameSettings{}.playMusic)},
        {"", "the sound switch", platform::EntryRule::flag(), Value(GameSettings{}.playSoundFX)},
    };
    return *entries;
}

ProgressFile::ReadResult ProgressFile::read(const std::filesystem::path& file) {
    ReadResult result;
    std::optional<Value> loaded;  // what the last read found, when it can be loaded
    ProgressEntriesRead entries;          // and what it put back
    auto readAt = [&](const std::filesystem::path& path, const platform::KeptFileReading& how) {
        loaded.reset();
        entries = {};
        auto value = platform::readPropertyListFile(path, platform::kKeptFileLimit);
        if (!value || !value->isArray() || !(*value)[0].isArray()) return platform::KeptFileShape::unreadable;
        std::optional<Value> copy;
        if (how.damagedCopy)
            if (auto read = platform::readPropertyListFile(*how.damagedCopy, platform::kKeptFileLimit); read && read->isArray())
                copy = std::move(*read);
        entries = readProgressEntries(*value, how.currentVersionOnly, copy ? &*copy : nullptr);
        loaded = std::move(*value);
        if (!entries.putBack.empty()) return platform::KeptFileShape::damaged;
        return entries.older ? platform::KeptFileShape::older : platform::KeptFileShape::whole;
    };
    const platform::KeptFileRead kept = platform::readKeptFile(
        file, readAt, [](const std::filesystem::path& path) { return poeArquivoIlegivelDeLado(path, "the progress file"); });
    result.movedTo = kept.movedTo;
    result.saveBack = kept.saveBack();
    // Without a good copy, a file that is not whole still gives every entry that could be read.
    const bool asItWas = kept.source == platform::KeptFileSource::asItWas;
    const bool startsAnew = !asItWas || entries.progressLost;
    platform::reportKeptFileDamage(kept, {"Your progress was damaged", "Your progress was missing",
                                          "the progress of your last good save",
                                          startsAnew ? "the game starts anew" : platform::describePutBack(entries.putBack)});
    switch (kept.source) {
        case platform::KeptFileSource::missing: return result;
        case platform::KeptFileSource::lost:
            result.state = ReadResult::State::Unreadable;
            result.progress = Value(Value::Array{});
            return result;
        case platform::KeptFileSource::asItWas: result.state = ReadResult::State::Unreadable; break;
        case platform::KeptFileSource::file:
        case platform::KeptFileSource::older: result.state = ReadResult::State::Read; break;
        case platform::KeptFileSource::copy: result.state = ReadResult::State::Restored; break;
    }
    if (!loaded) {  // nothing to load, whatever the read said
        result.state = ReadResult::State::Unreadable;
        result.progress = Value(Value::Array{});
        return result;
    }
    Value& what = *loaded;
    if (what.size() >= 2) result.playMusic = what[1].asBool();
    if (what.size() >= 3) result.playSoundFX = what[2].asBool();
    result.progress = std::move(what)[0];
    return result;
}

ProgressFile::Initialization ProgressFile::initializeRecords(Records& records, const std::filesystem::path& file) {
    Initialization start;
    ReadResult result = read(file);
    if (result.state == ReadResult::State::Missing) {
        records.reset();
        return start;
    }
    records.inicia(result.progress);
    start.playMusic = result.playMusic;
    start.playSoundFX = result.playSoundFX;
    start.isNewUserOpeningApp = false;
    // What was read of a file that went aside takes its place at once.
    if (result.saveBack) saveRecords(records, start.playMusic, start.playSoundFX, file);
    return start;
}

bool ProgressFile::saveRecords(Records& records, bool playMusic, bool playSoundFX, const std::filesystem::path& file) {
    Value contents(Value::Array{records.toObject(), Value(playMusic), Value(playSoundFX)});
    const platform::Result<std::string> bytes = platform::writePropertyList(contents, platform::PlistFormat::Xml);
    return bytes && platform::writeKeptFile(file, *bytes, kWhose);
}
