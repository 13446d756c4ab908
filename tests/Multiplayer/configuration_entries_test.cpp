// One damaged entry of the multiplayer settings costs that entry, never the settings. Over every
// key the file's version writes, generated from the reader's own table
// (MultiplayerConfiguration::storedEntries), each damaged in every way its row allows (missing,
// another kind, out of its range, an element of a list or dictionary of another kind or out of
// its range), with the copy of the last good save beside it and without: without, every other key
// keeps its value, the damaged one is at its default (a list or dictionary keeps its other
// elements, and the player is told that its damaged elements were left out, not that it went
// back), the player is told which, and what was read is saved back at once while the copy is
// never written; with it, the copy's values come back. A key missing with no copy beside it is
// an older game's file (what it lacks keeps its default, silently); a key left out while unset
// is whole.
#include "multiplayer_fixture.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/property_list.h"
#include "support/kept_entry_damage.h"

namespace configuration_entries {

using platform::KeptEntry;
using platform::Value;

// A player's whole settings: each key a value its row takes other than its default, the
// `variant`-th, so that the file and its copy differ (keys left out while unset set too).
Value::Dict wholeSettings(const std::vector<KeptEntry>& table, int variant) {
    Value::Dict settings;
    for (const KeptEntry& e : table) settings.emplace(e.key, testsupport::keptValue(e.rule, e.byDefault, variant));
    return settings;
}

// The settings as the file holds them (the damages' marks turned into what they stand for).
std::string bytesOf(const Value::Dict& settings) {
    return testsupport::asStored(platform::writePropertyList(Value(settings)).value());
}

using ConfigurationEntries = MultiplayerTest;

TEST_F(ConfigurationEntries, OneDamagedEntryCostsThatEntryAndTheCopyNeverTakesIt) {
    MultiplayerConfiguration& settings = MultiplayerConfiguration::sharedMultiplayerConfiguration();
    const std::filesystem::path file = MultiplayerConfiguration::filePath();
    const std::filesystem::path copy = platform::keptCopyOf(file);
    const std::vector<KeptEntry> table = MultiplayerConfiguration::storedEntries();
    const Value::Dict mine = wholeSettings(table, 1), lastGoodSave = wholeSettings(table, 2);
    for (const KeptEntry& entry : table) {
        for (const testsupport::EntryDamage& damage : testsupport::damagesOf(entry.rule, mine.at(entry.key))) {
            for (bool withCopy : {false, true}) {
                if (!damage.damaged && withCopy) continue;
                SCOPED_TRACE(entry.key + ", " + damage.what + (withCopy ? ", beside the copy" : ", no copy"));
                for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
                    if (e.path().filename().string().rfind(file.filename().string(), 0) == 0) std::filesystem::remove_all(e.path());
                Value::Dict damaged = mine, expected = mine;
                if (damage.stored) damaged[entry.key] = *damage.stored;
                else damaged.erase(entry.key);
                if (damage.read) expected[entry.key] = *damage.read;
                else if (entry.optional) expected.erase(entry.key);
                else expected[entry.key] = entry.byDefault;
                ASSERT_TRUE(platform::writeFileAtomically(file, bytesOf(damaged)));
                if (withCopy) ASSERT_TRUE(platform::writeFileAtomically(copy, bytesOf(lastGoodSave)));

                platform::takeDamageReports();
                MultiplayerConfiguration::resetForTests();
                settings.load();
                const std::vector<std::string> told = platform::takeDamageReports();
                if (!damage.damaged) {
                    // A value at the row's bound is whole: nothing told, nothing moved.
                    EXPECT_TRUE(told.empty());
                    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged"));
                    continue;
                }
                // Left out while unset: a whole file. Missing otherwise: an older game's file,
                // upgraded silently without a copy, damage beside one.
                const bool whole = !damage.stored && entry.optional;
                const bool older = !damage.stored && !entry.optional && !withCopy;
                if (whole || older) {
                    EXPECT_TRUE(told.empty());
                    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged"));
                } else if (withCopy) {
                    EXPECT_EQ(told, std::vector<std::string>{"Your multiplayer settings were damaged; what they held at "
                                                             "your last save has been brought back."});
                    EXPECT_EQ(testsupport::readFile(file), bytesOf(lastGoodSave)) << "the copy is in the file's place";
                    expected = lastGoodSave;
                } else {
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0].rfind("Your multiplayer settings were damaged and no good copy was left: ", 0), 0u) << told[0];
                    // A list or dictionary that kept its good elements says so; anything else went back.
                    if (damage.read) {
                        EXPECT_NE(told[0].find("the damaged elements of " + entry.name + " were left out"), std::string::npos) << told[0];
                        EXPECT_EQ(told[0].find(entry.name + " went back"), std::string::npos) << told[0];
                    } else {
                        EXPECT_NE(told[0].find(entry.name + " went back to its default"), std::string::npos) << told[0];
                    }
                    EXPECT_TRUE(std::filesystem::exists(file)) << "what was read is in the file's place at once";
                    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged")) << "what was there is kept aside";
                }
                settings.save();
                const auto saved = platform::readPropertyListFile(file);
                ASSERT_TRUE(saved.ok());
                for (const KeptEntry& e : table) {
                    const auto want = expected.find(e.key);
                    if (want == expected.end()) EXPECT_FALSE(saved->contains(e.key)) << e.key;
                    else EXPECT_EQ((*saved)[e.key], want->second) << e.key;
                }
                if (whole) EXPECT_EQ(testsupport::readFile(copy), testsupport::readFile(file)) << "a whole read: its saves write the copy";
                else if (!withCopy) EXPECT_FALSE(std::filesystem::exists(copy)) << "no save of a changed read writes the copy";
            }
        }
    }
}

}  // namespace configuration_entries
