// One damaged entry of the achievements file costs that entry, never the table. Over every entry
// the file's version writes, generated from the reader's own table (AchievementTable: each group
// of the list, its fields, each achievement of its list, their fields), each damaged in every way
// its row allows (missing, another kind, out of its range), with the copy of the last good save
// beside it and without: without, every other entry keeps its value, the damaged one is at a new
// table's, the player is told which, and what was read is saved back at once while the copy is
// never written; with it, the copy's values come back. The files are real keyed archives, the
// achievements' fields written as the archive's objects, read back as their fields.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/storage/damaged_file.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/kept_file.h"
#include "progression/AchievementTable.h"
#include "progression_fixture.h"
#include "support/kept_entry_damage.h"

namespace achievement_entries {

using platform::KeptEntry;
using platform::Value;
namespace table = achievement_table;

// An archived object of any class, holding the fields it is given (the archive's own writer
// stores them; a test can so store what the game never would).
class StoredObject : public platform::Archivable {
public:
    explicit StoredObject(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }
    void encode(platform::ArchiveEncoder& e) const override {
        for (const auto& [key, value] : fields) e.encodeValue(key, value);
    }
    Value::Dict fields;

private:
    std::string name_;
};

// The groups as the table reads them (each a dictionary of its fields, its class under
// "$classname", its achievements the same, its prerequisites their places in the list) written as
// a real archive: objects for the dictionaries of a class, the prerequisites the very groups.
void writeArchive(const std::filesystem::path& path, const Value::Array& groups) {
    auto objectOf = [](const Value& v) -> std::shared_ptr<StoredObject> {
        if (!v.isDict() || !v["$classname"].isString()) return nullptr;
        return std::make_shared<StoredObject>(v["$classname"].asString());
    };
    std::vector<std::shared_ptr<StoredObject>> objects;
    for (const Value& g : groups) objects.push_back(objectOf(g));
    Value::Array list;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!objects[i]) {
            list.push_back(groups[i]);
            continue;
        }
        for (const auto& [key, value] : groups[i].asDict()) {
            if (key == "$classname") continue;
            Value stored = value;
            if (key == "achievementsList" && value.isArray()) {
                Value::Array achievements;
                for (const Value& a : value.asArray()) {
                    auto object = objectOf(a);
                    if (!object) {
                        achievements.push_back(a);
                        continue;
                    }
                    for (const auto& [field, v] : a.asDict())
                        if (field != "$classname") object->fields.emplace(field, v);
                    achievements.emplace_back(object);
                }
                stored = Value(std::move(achievements));
            } else if (key == "fullDependency" && value.isArray()) {
                Value::Array before;
                for (const Value& place : value.asArray()) {
                    const auto at = static_cast<size_t>(place.asInteger());
                    before.push_back(place.isInteger() && at < objects.size() && objects[at] ? Value(objects[at]) : place);
                }
                stored = Value(std::move(before));
            }
            objects[i]->fields.emplace(key, std::move(stored));
        }
        list.emplace_back(objects[i]);
    }
    ASSERT_TRUE(platform::archiveToFile(path, Value(Value::Dict{{"allAchievementsGroups", Value(std::move(list))}})));
}

// The groups of an archive as the table reads them: each group and achievement as its fields, the
// prerequisites as their places in the list.
Value::Array readArchive(const std::filesystem::path& path) {
    const auto archive = platform::unarchiveFileAsFields(path);
    if (!archive) return {};
    auto fieldsOf = [&](const Value& v) { return v.isUid() ? Value(archive->objects.at(v.asUid().index)) : v; };
    const Value::Array& stored = archive->root["allAchievementsGroups"].asArray();
    Value::Array groups;
    for (const Value& item : stored) {
        Value g = fieldsOf(item);
        Value::Array achievements, places;
        for (const Value& a : g["achievementsList"].asArray()) achievements.push_back(fieldsOf(a));
        for (const Value& d : g["fullDependency"].asArray())
            places.emplace_back(static_cast<int>(std::find(stored.begin(), stored.end(), d) - stored.begin()));
        g.set("achievementsList", Value(std::move(achievements)));
        g.set("fullDependency", Value(std::move(places)));
        groups.push_back(std::move(g));
    }
    return groups;
}

// A player's whole table: each field a value its row takes other than a new table's, the
// `variant`-th, so that the file and its copy differ.
Value fieldsOf(const std::vector<KeptEntry>& rows, const char* className, int variant) {
    Value::Dict fields{{"$classname", Value(className)}};
    for (const KeptEntry& e : rows) fields.emplace(e.key, testsupport::keptValue(e.rule, e.byDefault, variant));
    return Value(std::move(fields));
}
Value::Array wholeTable(int variant) {
    Value::Array groups;
    for (size_t g = 0; g < table::rows().size(); ++g) {
        Value group = fieldsOf(table::groupFields(g), table::kGroupClass, variant);
        Value::Array achievements;
        for (size_t a = 0; a < table::rows()[g].conquistas.size(); ++a)
            achievements.push_back(fieldsOf(table::achievementFields(g, a), table::kAchievementClass, variant));
        group.set("achievementsList", Value(std::move(achievements)));
        groups.push_back(std::move(group));
    }
    return groups;
}

// Where an entry lies: a group of the list, a field of a group, an achievement of a group's
// list, a field of an achievement; and a change to what lies there.
struct Place {
    size_t group;
    std::optional<size_t> achievement;
    std::string field;  // empty: the group or achievement itself
    KeptEntry entry;

    // The list or dictionary the entry lies in, inside `groups`, changed by `change(container, key or place)`.
    template <class F>
    void change(Value::Array& groups, F f) const {
        if (field.empty() && !achievement) return f(groups, group);
        Value::Dict g = std::move(groups[group]).asDict();
        if (!achievement) {
            f(g, field);
        } else {
            Value::Array list = std::move(g["achievementsList"]).asArray();
            if (field.empty()) {
                f(list, *achievement);
            } else {
                Value::Dict a = std::move(list[*achievement]).asDict();
                f(a, field);
                list[*achievement] = Value(std::move(a));
            }
            g["achievementsList"] = Value(std::move(list));
        }
        groups[group] = Value(std::move(g));
    }
};

std::vector<Place> everyEntry() {
    std::vector<Place> places;
    const auto groups = table::groups();
    for (size_t g = 0; g < groups.size(); ++g) {
        places.push_back({g, std::nullopt, "", groups[g]});
        for (const KeptEntry& e : table::groupFields(g)) places.push_back({g, std::nullopt, e.key, e});
        const auto achievements = table::achievements(g);
        for (size_t a = 0; a < achievements.size(); ++a) {
            places.push_back({g, a, "", achievements[a]});
            for (const KeptEntry& e : table::achievementFields(g, a)) places.push_back({g, a, e.key, e});
        }
    }
    return places;
}

// The entries of each group (the group, its fields, its achievements and theirs) in even runs of
// at most 24, a test each, so that the space spreads evenly over the program's shards (a run takes
// a minute or more on a busy machine).
struct Run {
    size_t group, from, to;  // the places [from, to) of everyEntry(), all of `group`
};
std::vector<Run> runs() {
    std::vector<Run> all;
    const std::vector<Place> places = everyEntry();
    for (size_t from = 0; from < places.size();) {
        size_t end = from;
        while (end < places.size() && places[end].group == places[from].group) ++end;
        const size_t parts = (end - from + 23) / 24, size = (end - from + parts - 1) / parts;
        for (; from < end; from = std::min(end, from + size)) all.push_back({places[from].group, from, std::min(end, from + size)});
    }
    return all;
}

class AchievementEntries : public progtest::ProgressionTest, public ::testing::WithParamInterface<Run> {};

TEST_P(AchievementEntries, OneDamagedEntryCostsThatEntryAndTheCopyNeverTakesIt) {
    AchievementsManager& manager = AchievementsManager::sharedAchievementsManager();
    const std::filesystem::path file = AchievementsManager::filePath();
    const std::filesystem::path copy = platform::keptCopyOf(file);
    const Value::Array mine = wholeTable(1), lastGoodSave = wholeTable(2);
    Value::Array newTable;
    for (const KeptEntry& g : table::groups()) newTable.push_back(g.byDefault);
    const std::filesystem::path lastGoodFile = dir / "last-good-save";
    writeArchive(lastGoodFile, lastGoodSave);
    const std::string lastGoodBytes = testsupport::readFile(lastGoodFile);
    ASSERT_EQ(readArchive(lastGoodFile), lastGoodSave) << "the archives hold what they were given";
    bool copyLoaded = false;
    const std::vector<Place> places = everyEntry();
    for (size_t p = GetParam().from; p < GetParam().to; ++p) {
        const Place& place = places[p];
        Value kept;
        Value::Array probe = mine;
        place.change(probe, [&](auto& container, const auto& at) { kept = container[at]; });
        for (const testsupport::EntryDamage& damage :
             testsupport::damagesOf(place.entry.rule, kept, testsupport::StoredForm::binary)) {
            for (bool withCopy : {false, true}) {
                if (!damage.damaged && withCopy) continue;
                SCOPED_TRACE(place.entry.name + ", " + damage.what + (withCopy ? ", beside the copy" : ", no copy"));
                for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
                    if (e.path().filename().string().rfind(AchievementsManager::kNomeDoArquivo, 0) == 0)
                        std::filesystem::remove_all(e.path());
                // The damaged file, and what its read must give: a cut list (a group or an
                // achievement missing) lacks everything from there on, which a new table gives.
                Value::Array damaged = mine, expected = mine;
                place.change(damaged, [&](auto& container, const auto& at) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(container)>, Value::Array>) {
                        if (damage.stored) container[at] = *damage.stored;
                        else container.resize(at);
                    } else {
                        if (damage.stored) container[at] = *damage.stored;
                        else container.erase(at);
                    }
                });
                const std::vector<KeptEntry>& achievementRows = table::achievements(place.group);
                place.change(expected, [&](auto& container, const auto& at) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(container)>, Value::Array>) {
                        const bool groups = !place.achievement;
                        if (damage.stored) container[at] = damage.read.value_or(place.entry.byDefault);
                        else
                            for (size_t i = at; i < container.size(); ++i)
                                container[i] = groups ? newTable[i] : achievementRows[i].byDefault;
                    } else {
                        container[at] = damage.read.value_or(place.entry.byDefault);
                    }
                });
                writeArchive(file, damaged);
                testsupport::writeFile(file, testsupport::asStored(testsupport::readFile(file)));
                if (withCopy) testsupport::writeFile(copy, lastGoodBytes);

                platform::takeDamageReports();
                AchievementsManager::resetForTests();
                manager.initialize();
                loop.runOnce();
                const std::vector<std::string> told = platform::takeDamageReports();
                if (!damage.damaged) {
                    // A value at the row's bound is whole: nothing told, nothing moved.
                    EXPECT_TRUE(told.empty());
                    EXPECT_FALSE(std::filesystem::exists(file.string() + ".unreadable-1"));
                    continue;
                }
                // The Retro group with its wins alone: as the game wrote it before the like button,
                // brought up to date as it always was.
                const bool beforeTheLikeButton = !damage.stored && place.achievement && place.field.empty() &&
                                                 place.group == 0 && *place.achievement == 1;
                // No group left: nothing kept, a new table.
                const bool nothing = !damage.stored && !place.achievement && place.field.empty() && place.group == 0;
                if (withCopy) {
                    EXPECT_EQ(told, std::vector<std::string>{"Your achievements were damaged; what you had achieved by "
                                                             "your last save has been brought back."});
                    EXPECT_EQ(testsupport::readFile(file), lastGoodBytes) << "the copy is in the file's place";
                    EXPECT_TRUE(std::filesystem::exists(file.string() + ".unreadable-1")) << "what was there is kept aside";
                    // Read whole, the copy gives the same whatever the damage was: it is checked
                    // entry by entry once (its save is that of the table in memory).
                    if (copyLoaded) continue;
                    copyLoaded = true;
                    ASSERT_TRUE(manager.saveNow());
                    expected = lastGoodSave;
                } else if (beforeTheLikeButton) {
                    EXPECT_TRUE(told.empty());
                    EXPECT_EQ(manager.getAchievementGroup("kAchivGroupRetroBike")->achievementsList().size(), 2u);
                    continue;
                } else {
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0].rfind("Your achievements were damaged and no good copy was left: ", 0), 0u) << told[0];
                    EXPECT_NE(told[0].find(nothing ? "they start again" : place.entry.name), std::string::npos) << told[0];
                    // What was read is in the file's place at once (a save of the table in memory).
                    EXPECT_TRUE(std::filesystem::exists(file));
                    EXPECT_TRUE(std::filesystem::exists(file.string() + ".unreadable-1")) << "what was there is kept aside";
                    if (nothing) expected = newTable;
                }
                const Value::Array saved = readArchive(file);
                ASSERT_EQ(saved.size(), expected.size());
                for (size_t g = 0; g < saved.size(); ++g) {
                    const Value::Array& got = saved[g]["achievementsList"].asArray();
                    const Value::Array& want = expected[g]["achievementsList"].asArray();
                    ASSERT_EQ(got.size(), want.size()) << "group " << g;
                    for (size_t a = 0; a < got.size(); ++a)
                        for (const KeptEntry& e : table::achievementFields(g, a)) EXPECT_EQ(got[a][e.key], want[a][e.key]) << e.name;
                    for (const KeptEntry& e : table::groupFields(g))
                        if (e.key != "achievementsList") EXPECT_EQ(saved[g][e.key], expected[g][e.key]) << e.name;
                }
                if (!withCopy) EXPECT_FALSE(std::filesystem::exists(copy)) << "no save of a damaged read writes the copy";
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(EveryGroup, AchievementEntries, ::testing::ValuesIn(runs()), [](const auto& info) {
    return "group_" + std::to_string(info.param.group) + "_entries_" + std::to_string(info.param.from) + "_to_" +
           std::to_string(info.param.to - 1);
});

}  // namespace achievement_entries
