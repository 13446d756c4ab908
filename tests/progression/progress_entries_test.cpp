// One damaged entry of the progress file costs that entry, never the record. Over every entry
// the file's version writes, generated from the reader's own tables (the progress array's,
// Records::storedEntries; the shop's inside it, ShopState::storedEntries; the two sound
// switches, ProgressFile::storedEntries), each damaged in every way its row allows (missing;
// another kind: a text, a boolean for a number, a number for a flag; a number not written as the
// format writes numbers; text not UTF-8; out of its range and just past each of its bounds),
// with the copy of the last good save beside it and without: without, every other entry keeps its
// value, the damaged one is at its default, the player is told which, and what was read is saved
// back at once while the copy is never written; with it, the copy's values come back. Beside a
// copy damaged in another entry, the damaged one comes back from the copy; damaged alike, it goes
// back to its default. A value at one of its row's bounds is whole.
#include <gtest/gtest.h>

#include "platform/storage/damaged_file.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/property_list.h"
#include "progression/ProgressFile.h"
#include "progression_fixture.h"
#include "support/kept_entry_damage.h"

namespace progress_entries {

using platform::KeptEntry;
using platform::Value;

// Where an entry lies: in the file's own list, in the progress array, or in the shop's.
enum class Part { file, progress, shop };
struct Place {
    Part part;
    size_t index;
    KeptEntry entry;
};

std::vector<Place> everyEntry() {
    std::vector<Place> places;
    const auto& file = ProgressFile::storedEntries();
    for (size_t i = 1; i < file.size(); ++i) places.push_back({Part::file, i, file[i]});  // 0 is the progress itself
    const auto progress = Records::storedEntries();
    for (size_t i = 0; i < progress.size(); ++i) places.push_back({Part::progress, i, progress[i]});
    const auto& shop = ShopState::storedEntries();
    for (size_t i = 0; i < shop.size(); ++i) places.push_back({Part::shop, i, shop[i]});
    return places;
}

constexpr size_t kVersion = 134;  // the progress array's version entry: version 46, for a whole list
constexpr size_t kLaunches = 132;  // the launch count, one more after each load

// A player's whole file: each entry a value its row takes other than its default, the
// `variant`-th, so that the file and its copy differ.
Value::Array wholeFile(int variant) {
    const auto progressRows = Records::storedEntries();
    Value::Array progress;
    for (const KeptEntry& e : progressRows) progress.push_back(testsupport::keptValue(e.rule, e.byDefault, variant));
    progress[kVersion] = Value(Records::kVersaoDoFormato);
    Value::Array shop;
    for (const KeptEntry& e : ShopState::storedEntries()) shop.push_back(testsupport::keptValue(e.rule, e.byDefault, variant));
    progress[Records::kIndiceDaLoja] = Value(std::move(shop));
    Value::Array file{Value(std::move(progress))};
    const auto& rows = ProgressFile::storedEntries();
    for (size_t i = 1; i < rows.size(); ++i) file.push_back(testsupport::keptValue(rows[i].rule, rows[i].byDefault, variant));
    return file;
}

// What lies beside the file: no copy, the copy of the last good save, or that copy damaged in the
// entry beside the file's damaged one, or in the same entry.
enum class Copy { none, whole, damagedElsewhere, damagedAlike };
std::string copyName(Copy c) {
    switch (c) {
        case Copy::none: return "no copy";
        case Copy::whole: return "beside the copy";
        case Copy::damagedElsewhere: return "beside a copy damaged in the entry beside it";
        case Copy::damagedAlike: return "beside a copy damaged alike";
    }
    return "";
}

// The entries in runs of 16, a test each, so that the space spreads evenly over the program's
// shards (each run takes a minute or more on a busy machine).
struct Run {
    size_t from, to;
};
std::vector<Run> runs() {
    std::vector<Run> all;
    const size_t n = everyEntry().size();
    for (size_t from = 0; from < n; from += 16) all.push_back({from, std::min(n, from + 16)});
    return all;
}

class ProgressEntries : public progtest::ProgressionTest, public ::testing::WithParamInterface<Run> {
protected:
    // Applies `change` to the list of `part` inside `file` (the shop's array inside the progress).
    template <class F>
    static void inList(Value::Array& file, Part part, F change) {
        if (part == Part::file) return change(file);
        Value::Array progress = std::move(file[0]).asArray();
        if (part == Part::progress) {
            change(progress);
        } else {
            Value::Array shop = std::move(progress[Records::kIndiceDaLoja]).asArray();
            change(shop);
            progress[Records::kIndiceDaLoja] = Value(std::move(shop));
        }
        file[0] = Value(std::move(progress));
    }
    static const std::vector<KeptEntry>& tableOf(Part part) {
        static const std::vector<KeptEntry> progress = Records::storedEntries();
        return part == Part::file ? ProgressFile::storedEntries() : part == Part::progress ? progress : ShopState::storedEntries();
    }
};

TEST_P(ProgressEntries, OneDamagedEntryCostsThatEntryAndTheCopyNeverTakesIt) {
    const std::filesystem::path file = ProgressFile::filePath();
    const std::filesystem::path copy = platform::keptCopyOf(file);
    const Value::Array mine = wholeFile(1), lastGoodSave = wholeFile(2);
    const auto bytesOf = [](const Value::Array& list) {
        return testsupport::asStored(platform::writePropertyList(Value(list), platform::PlistFormat::Xml).value());
    };
    const std::string lastGoodBytes = bytesOf(lastGoodSave);
    // What a lost progress (nothing of the array kept) loads: a new game, as inicia makes it.
    Value lostProgress;
    {
        ShopState shop;
        Records fresh(&shop);
        fresh.contaDiasSeguidos = false;
        fresh.inicia(Value(Value::Array{}));
        lostProgress = fresh.toObject();
    }
    const std::vector<Place> places = everyEntry();
    const auto& rows = Records::storedEntries();
    const auto at = [](const Value::Array& list, const Place& place) -> const Value& {
        return place.part == Part::file       ? list[place.index]
               : place.part == Part::progress ? list[0][place.index]
                                              : list[0][Records::kIndiceDaLoja][place.index];
    };
    bool copyLoaded = false;
    for (size_t p = GetParam().from; p < GetParam().to; ++p) {
        const Place& place = places[p];
        const std::vector<KeptEntry>& table = tableOf(place.part);
        // The entry beside it in its list, where a copy damaged elsewhere is damaged.
        const size_t beside = place.index + 1 < table.size() ? place.index + 1 : place.index - 1;
        const std::vector<testsupport::EntryDamage> damages = testsupport::damagesOf(place.entry.rule, at(mine, place));
        for (const testsupport::EntryDamage& damage : damages) {
            // Each damage beside no copy and beside the copy of the last good save; the first of
            // another kind also beside a copy damaged in the entry beside it (the file's damaged
            // entry comes back from the copy) and in the same entry (it goes back to its default).
            std::vector<Copy> copies{Copy::none};
            if (damage.damaged) copies.push_back(Copy::whole);
            if (damage.what == "another kind") copies.insert(copies.end(), {Copy::damagedElsewhere, Copy::damagedAlike});
            for (const Copy withCopy : copies) {
                SCOPED_TRACE(place.entry.name + ", " + damage.what + ", " + copyName(withCopy));
                for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
                    if (e.path().filename().string().rfind(ProgressFile::kNomeDoArquivo, 0) == 0) std::filesystem::remove_all(e.path());
                // The damaged file, and what its read must give: a cut list (a missing entry) lacks
                // every entry from there on, which go back to their defaults.
                Value::Array damaged = mine, expected = mine;
                const auto damage_ = [&](Value::Array& list, size_t index) {
                    inList(list, place.part, [&](Value::Array& in) {
                        if (damage.stored) in[index] = *damage.stored;
                        else in.resize(index);
                    });
                };
                damage_(damaged, place.index);
                inList(expected, place.part, [&](Value::Array& list) {
                    if (damage.stored) list[place.index] = damage.read.value_or(table[place.index].byDefault);
                    else
                        for (size_t i = place.index; i < list.size(); ++i) list[i] = table[i].byDefault;
                });
                if (withCopy == Copy::damagedElsewhere)
                    inList(expected, place.part, [&](Value::Array& list) { list[place.index] = at(lastGoodSave, place); });
                testsupport::writeFile(file, bytesOf(damaged));
                if (withCopy == Copy::whole) testsupport::writeFile(copy, lastGoodBytes);
                if (withCopy == Copy::damagedElsewhere || withCopy == Copy::damagedAlike) {
                    Value::Array copied = lastGoodSave;
                    if (withCopy == Copy::damagedAlike) damage_(copied, place.index);
                    else
                        inList(copied, place.part, [&](Value::Array& in) {
                            in[beside] = testsupport::otherKinds(table[beside].rule).front().second;
                        });
                    testsupport::writeFile(copy, bytesOf(copied));
                }

                platform::takeDamageReports();
                ShopState shop;  // the next start's
                Records next(&shop);
                next.contaDiasSeguidos = false;
                // Read whole, the copy gives the same whatever the damage was: it is loaded and
                // checked entry by entry once; the file's read alone shows it comes back.
                const bool copyOnlyRead = withCopy == Copy::whole && copyLoaded;
                if (!damage.damaged) {
                    // A value at the row's bound is whole: nothing told, nothing moved, the value read.
                    const ProgressFile::ReadResult read = ProgressFile::read();
                    EXPECT_TRUE(platform::takeDamageReports().empty());
                    EXPECT_FALSE(std::filesystem::exists(file.string() + ".unreadable-1"));
                    EXPECT_EQ(at(Value::Array{read.progress, Value(read.playMusic), Value(read.playSoundFX)}, place), *damage.read);
                    continue;
                }
                ProgressFile::Initialization start;
                if (copyOnlyRead) ProgressFile::read();
                else start = ProgressFile::initializeRecords(next);
                const std::vector<std::string> told = platform::takeDamageReports();
                // 134 entries name no version: the oldest version's list, upgraded as it always was.
                const bool oldest = !damage.stored && place.part == Part::progress && place.index == kVersion;
                if (oldest && withCopy == Copy::none) {
                    EXPECT_TRUE(told.empty());
                    EXPECT_TRUE(std::filesystem::exists(file));
                    continue;
                }
                EXPECT_TRUE(std::filesystem::exists(file.string() + ".unreadable-1")) << "what was there is kept aside";
                if (withCopy == Copy::whole) {
                    EXPECT_EQ(told, std::vector<std::string>{
                                        "Your progress was damaged; the progress of your last good save has been brought back."});
                    EXPECT_EQ(testsupport::readFile(file), lastGoodBytes) << "the copy is in the file's place";
                    EXPECT_EQ(testsupport::readFile(copy), lastGoodBytes);
                    if (copyOnlyRead) continue;
                    copyLoaded = true;
                    expected = lastGoodSave;
                } else {
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0].rfind("Your progress was damaged and no good copy was left: ", 0), 0u) << told[0];
                }
                // Nothing of the progress array kept: a lost progress, the switches kept.
                const bool lost = withCopy == Copy::none && place.part == Part::progress && !damage.stored && place.index == 0;
                if (withCopy == Copy::none) EXPECT_NE(told[0].find(lost ? "the game starts anew" : place.entry.name), std::string::npos) << told[0];
                if (withCopy == Copy::damagedElsewhere)
                    EXPECT_NE(told[0].find(place.entry.name + " came back from the copy"), std::string::npos) << told[0];
                if (withCopy == Copy::damagedAlike)
                    EXPECT_NE(told[0].find(place.entry.name + " went back to its default"), std::string::npos) << told[0];
                Value::Array progress = lost ? lostProgress.asArray() : expected[0].asArray();
                if (!lost) progress[kLaunches] = Value(progress[kLaunches].asInteger() + 1);
                EXPECT_EQ(start.playMusic, expected[1].asBool());
                EXPECT_EQ(start.playSoundFX, expected[2].asBool());
                // Without a whole copy, what was read is in the file's place at once (a save of the
                // run's), and no save of it writes the copy.
                const auto saved = platform::readPropertyListFile(file);
                ASSERT_TRUE(saved.ok());
                const Value loaded = withCopy == Copy::whole ? next.toObject() : (*saved)[0];
                ASSERT_EQ(loaded.size(), progress.size());
                for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(loaded[i], progress[i]) << rows[i].name;
                if (withCopy == Copy::whole) continue;
                EXPECT_EQ((*saved)[1].asBool(), expected[1].asBool());
                EXPECT_EQ((*saved)[2].asBool(), expected[2].asBool());
                EXPECT_FALSE(std::filesystem::exists(copy)) << "that save did not write the copy";
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(EveryEntry, ProgressEntries, ::testing::ValuesIn(runs()), [](const auto& info) {
    return "entries_" + std::to_string(info.param.from) + "_to_" + std::to_string(info.param.to - 1);
});

}  // namespace progress_entries
