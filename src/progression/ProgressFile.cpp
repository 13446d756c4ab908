#include "progression/ProgressFile.h"

#include <string>

#include "platform/core/log.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "progression/Records.h"
#include "progression/UnreadableFile.h"

using platform::Value;

std::filesystem::path ProgressFile::filePath() { return platform::Profile::shared().documents() / kNomeDoArquivo; }

namespace {
constexpr const char* kWhose = "Your progress file";  // the file, as the player is told of its copy

// Whether every entry holds the kind the progress reads from it: numbers (flags too) everywhere,
// but the shop's own array at its place, itself numbers and a dictionary of prices. Anything
// else would be read as zero stars, no unlocks and no purchases.
bool entriesOfTheirKinds(const Value& file) {
    const Value::Array& a = file.asArray();
    for (size_t i = 1; i < a.size() && i < 3; ++i)
        if (!a[i].isNumber()) return false;
    const Value::Array& progress = a[0].asArray();
    for (size_t i = 0; i < progress.size(); ++i) {
        const Value& v = progress[i];
        if (i != static_cast<size_t>(Records::kIndiceDaLoja)) {
            if (!v.isNumber()) return false;
            continue;
        }
        if (!v.isArray()) return false;
        const Value::Array& shop = v.asArray();
        for (size_t j = 0; j < shop.size(); ++j)
            if (j == 13 ? !shop[j].isDict() : !shop[j].isNumber()) return false;
    }
    return true;
}

// What the loader makes of a progress file whose entries are of their kinds. It loads a list of
// fewer than 134 entries as a lost progress (everything reset), and a shop array of 10 entries or
// fewer as a lost shop: no version writes either. A list of 134 entries, which names no version,
// is the oldest version's, and one that names a version before 46 is that version's: they load
// with their upgrade (what they lack starts anew). Version 46 writes 271 entries, a shop of 14
// and the two sound flags, and a later version no fewer: a list naming one of them that holds
// less was cut short. (Beside a copy, only version 46's whole file is this game's.)
constexpr size_t kShortestList = 134;
constexpr size_t kShortestShop = 11;
constexpr size_t kWholeShop = 14;
platform::KeptFileShape shapeOf(const Value& file) {
    const Value::Array& progress = file[0].asArray();
    const size_t n = progress.size();
    const size_t shopIndex = static_cast<size_t>(Records::kIndiceDaLoja);
    if (n < kShortestList) return platform::KeptFileShape::damaged;
    if (n > shopIndex && progress[shopIndex].asArray().size() < kShortestShop) return platform::KeptFileShape::damaged;
    if (n == kShortestList || Records::arrayVersion(progress) < Records::kVersaoDoFormato)
        return platform::KeptFileShape::older;
    const bool whole = n >= static_cast<size_t>(Records::kTamanhoDoArray) && file.size() >= 3 &&
                       progress[shopIndex].asArray().size() >= kWholeShop;
    return whole ? platform::KeptFileShape::whole : platform::KeptFileShape::damaged;
}

// What starts anew when a file that is not whole is loaded as it was, for lack of a good copy.
const char* whatStartsAnew(const std::optional<Value>& loaded) {
    if (!loaded) return "the game starts anew";
    const Value::Array& progress = (*loaded)[0].asArray();
    const size_t n = progress.size();
    if (n < kShortestList) return "the game starts anew";
    if (n < static_cast<size_t>(Records::kTamanhoDoArray)) return "what was cut from it starts anew";
    if (progress[Records::kIndiceDaLoja].asArray().size() < kShortestShop) return "what it held of the shop starts anew";
    return "what was cut from it starts anew";
}
}  // namespace

ProgressFile::ReadResult ProgressFile::read(const std::filesystem::path& file) {
    ReadResult result;
    std::optional<Value> loaded;  // what the last read found, when it can be loaded
    auto readAt = [&](const std::filesystem::path& path) {
        loaded.reset();
        auto value = platform::readPropertyListFile(path);
        if (!value || !value->isArray() || !(*value)[0].isArray() || !entriesOfTheirKinds(*value))
            return platform::KeptFileShape::unreadable;
        const platform::KeptFileShape shape = shapeOf(*value);
        loaded = std::move(*value);
        return shape;
    };
    const platform::KeptFileRead kept = platform::readKeptFile(
        file, readAt, [](const std::filesystem::path& path) { return poeArquivoIlegivelDeLado(path, "the progress file"); });
    result.movedTo = kept.movedTo;
    // Without a good copy, a file that is not whole still gives what the loader takes of it:
    // nothing of a list too short, what lies before the cut of a longer one.
    const bool asItWas = kept.source == platform::KeptFileSource::asItWas;
    platform::reportKeptFileDamage(kept, {"Your progress was damaged", "Your progress was missing",
                                          "the progress of your last good save",
                                          whatStartsAnew(asItWas ? loaded : std::nullopt)});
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
    return start;
}

bool ProgressFile::saveRecords(Records& records, bool playMusic, bool playSoundFX, const std::filesystem::path& file) {
    Value contents(Value::Array{records.toObject(), Value(playMusic), Value(playSoundFX)});
    const platform::Result<std::string> bytes = platform::writePropertyList(contents, platform::PlistFormat::Xml);
    return bytes && platform::writeKeptFile(file, *bytes, kWhose);
}
