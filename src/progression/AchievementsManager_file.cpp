// AchievementsManager: reading the achievements file, entry by entry against the table of its
// entries (AchievementTable).
#include <algorithm>
#include <optional>

#include "platform/storage/keyed_archive.h"
#include "platform/storage/kept_entries.h"
#include "platform/storage/kept_file.h"
#include "progression/AchievementTable.h"
#include "progression/AchievementsManager.h"
#include "progression/UnreadableFile.h"

namespace {
using achievement_table::rows;

// What a read found of the achievements file, entry by entry (AchievementTable).
struct AchievementEntriesRead {
    platform::PutBack putBack;         // the entries that went back to their defaults or came from the copy
    bool beforeTheLikeButton = false;  // the Retro group as the game wrote it before the like button
    bool nothingKept = false;          // not one group could be kept
};

bool ofClass(const platform::Value& v, const char* name) { return v.isDict() && v["$classname"].asString() == name; }

// The group list of an archive read as its objects' fields, in the shape the table reads it:
// each group and achievement as its fields, a group's prerequisites (the groups themselves) as
// their places in the list: the very group stored there, else the group there with the same id
// (-1 for neither). What is no object of the archive stays as it is.
platform::Value::Array groupsAsRead(const platform::ArchivedFields& archive) {
    auto fieldsOf = [&](const platform::Value& v) {
        const auto found = v.isUid() ? archive.objects.find(v.asUid().index) : archive.objects.end();
        return found == archive.objects.end() ? v : platform::Value(found->second);
    };
    const platform::Value::Array& stored = archive.root[achievement_table::kListKey].asArray();
    auto placeOf = [&](const platform::Value& group) {
        auto at = std::find(stored.begin(), stored.end(), group);
        const platform::Value id = fieldsOf(group)["groupId"];
        if (at == stored.end() && id.isString())
            at = std::find_if(stored.begin(), stored.end(), [&](const platform::Value& g) { return fieldsOf(g)["groupId"] == id; });
        return at == stored.end() ? -1 : static_cast<int>(at - stored.begin());
    };
    platform::Value::Array list;
    for (const platform::Value& item : stored) {
        platform::Value group = fieldsOf(item);
        if (group["achievementsList"].isArray()) {
            platform::Value::Array achievements;
            for (const platform::Value& a : group["achievementsList"].asArray()) achievements.push_back(fieldsOf(a));
            group.set("achievementsList", platform::Value(std::move(achievements)));
        }
        if (group["fullDependency"].isArray()) {
            platform::Value::Array places;
            for (const platform::Value& d : group["fullDependency"].asArray()) places.emplace_back(placeOf(d));
            group.set("fullDependency", platform::Value(std::move(places)));
        }
        list.push_back(std::move(group));
    }
    return list;
}

// The element `at` of `list` (an array; anything else holds nothing), or null.
const platform::Value* elementOf(const platform::Value* list, size_t at) {
    return list != nullptr && list->isArray() && at < list->size() ? &(*list)[at] : nullptr;
}

// Puts back the object `*object` (a group or an achievement) that is not one of `className`: the
// copy's (`copied`) when that is one, else a new table's.
void objectPutBack(platform::Value& object, const platform::KeptEntry& entry, const char* className,
                   const platform::Value* copied, platform::PutBack& putBack) {
    if (copied != nullptr && ofClass(*copied, className)) {
        object = *copied;
        putBack.fromCopy.push_back(entry.name);
        return;
    }
    object = entry.byDefault;
    putBack.toDefault.push_back(entry.name);
}

// The achievements of group `g` (their stored fields), each against its row, a damaged one from
// `copy` (the group's list of achievements in a copy that is not whole either) where whole there;
// the list as the game wrote it before the like button lacks the like button's achievement and
// keeps lacking it (not where only the current version is whole).
void readAchievements(platform::Value::Array& list, size_t g, bool currentVersionOnly, const platform::Value* copy,
                      AchievementEntriesRead& read) {
    const std::vector<platform::KeptEntry>& entries = achievement_table::achievements(g);
    const bool beforeTheLikeButton = !currentVersionOnly && rows()[g].id &&
                                     std::string(rows()[g].id) == "kAchivGroupRetroBike" && list.size() == 1;
    read.beforeTheLikeButton = read.beforeTheLikeButton || beforeTheLikeButton;
    platform::repairList(list, entries, !beforeTheLikeButton, read.putBack, copy);
    if (list.size() > entries.size()) list.resize(entries.size());  // others than the table's are not kept
    for (size_t a = 0; a < list.size(); ++a) {
        const platform::Value* copied = elementOf(copy, a);
        if (!ofClass(list[a], achievement_table::kAchievementClass)) {
            objectPutBack(list[a], entries[a], achievement_table::kAchievementClass, copied, read.putBack);
            if (list[a] == entries[a].byDefault) continue;
        }
        platform::Value::Dict fields = std::move(list[a]).asDict();
        const bool copyIsOne = copied != nullptr && ofClass(*copied, achievement_table::kAchievementClass);
        platform::repairDictionary(fields, achievement_table::achievementFields(g, a), true, read.putBack,
                                   copyIsOne ? copied : nullptr);
        list[a] = platform::Value(std::move(fields));
    }
}

// Reads every entry of the group list (the groups' stored fields) in place: one missing, of
// another kind or out of its range goes back to a new table's, or to what `copy` (the group
// list of a copy that is not whole either) holds there when that is whole, and every other keeps
// its value.
AchievementEntriesRead readAchievementEntries(platform::Value::Array& list, bool currentVersionOnly,
                                              const platform::Value* copy) {
    AchievementEntriesRead read;
    const std::vector<platform::KeptEntry>& groups = achievement_table::groups();
    platform::repairList(list, groups, true, read.putBack, copy);
    if (list.size() > groups.size()) list.resize(groups.size());
    size_t groupsLost = read.putBack.toDefault.size();
    for (size_t g = 0; g < groups.size(); ++g) {
        const platform::Value* copied = elementOf(copy, g);
        const bool copyIsOne = copied != nullptr && ofClass(*copied, achievement_table::kGroupClass);
        if (!ofClass(list[g], achievement_table::kGroupClass)) {
            objectPutBack(list[g], groups[g], achievement_table::kGroupClass, copied, read.putBack);
            if (!copyIsOne) {
                ++groupsLost;
                continue;
            }
        }
        platform::Value::Dict fields = std::move(list[g]).asDict();
        platform::repairDictionary(fields, achievement_table::groupFields(g), true, read.putBack, copyIsOne ? copied : nullptr);
        platform::Value::Array achievements = std::move(fields["achievementsList"]).asArray();
        readAchievements(achievements, g, currentVersionOnly, copyIsOne ? &(*copied)["achievementsList"] : nullptr, read);
        fields["achievementsList"] = platform::Value(std::move(achievements));
        list[g] = platform::Value(std::move(fields));
    }
    read.nothingKept = groupsLost >= groups.size();
    return read;
}

// The groups of the list so read, with their achievements and prerequisites.
std::vector<std::shared_ptr<AchievementGroup>> groupsOf(const platform::Value::Array& list, AchievementMediator* mediator) {
    std::vector<std::shared_ptr<AchievementGroup>> groups;
    for (const platform::Value& fields : list) {
        std::vector<std::shared_ptr<Achievement>> achievements;
        for (const platform::Value& a : fields["achievementsList"].asArray())
            achievements.push_back(Achievement::fromFields(a, mediator));
        groups.push_back(AchievementGroup::fromFields(fields, std::move(achievements)));
    }
    achievement_table::linkPrerequisites(groups);
    return groups;
}
}  // namespace

void AchievementsManager::load() {
    const std::filesystem::path file = filePath();
    // The file is read entry by entry against the table: a field, an achievement or a group that
    // is missing, of another kind or out of its range goes back to a new table's, and every other
    // keeps its value. A file that cannot be read (no archive, no list of groups, not one group in
    // it), or is not whole so, goes aside, and the copy of the last good save is read instead, as
    // it is when the file has gone. Without one, an older game's file (from before the like
    // button) is brought up to date, and one with entries put back is loaded so, the player told,
    // and saved back at once.
    std::vector<std::shared_ptr<AchievementGroup>> groups;
    AchievementEntriesRead entries;
    auto readAt = [&](const std::filesystem::path& path, const platform::KeptFileReading& how) {
        groups.clear();
        entries = {};
        const platform::Result<platform::ArchivedFields> archive = platform::unarchiveFileAsFields(path, platform::kKeptFileLimit);
        if (!archive || !archive->root[achievement_table::kListKey].isArray()) return platform::KeptFileShape::unreadable;
        platform::Value::Array list = groupsAsRead(*archive);
        std::optional<platform::Value> copy;
        if (how.damagedCopy)
            if (const auto read = platform::unarchiveFileAsFields(*how.damagedCopy, platform::kKeptFileLimit);
                read && read->root[achievement_table::kListKey].isArray())
                copy = platform::Value(groupsAsRead(*read));
        entries = readAchievementEntries(list, how.currentVersionOnly, copy ? &*copy : nullptr);
        if (entries.nothingKept) return platform::KeptFileShape::unreadable;
        groups = groupsOf(list, this);
        if (!entries.putBack.empty()) return platform::KeptFileShape::damaged;
        return entries.beforeTheLikeButton ? platform::KeptFileShape::older : platform::KeptFileShape::whole;
    };
    const platform::KeptFileRead kept = platform::readKeptFile(file, readAt, [](const std::filesystem::path& path) {
        return poeArquivoIlegivelDeLado(path, "the achievements file");
    });
    platform::reportKeptFileDamage(kept, {"Your achievements were damaged", "Your achievements were missing",
                                          "what you had achieved by your last save",
                                          kept.source == platform::KeptFileSource::asItWas
                                              ? platform::describePutBack(entries.putBack)
                                              : "they start again"});
    // No file, or none that can be read: a fresh table (saved).
    if (kept.source == platform::KeptFileSource::missing || kept.source == platform::KeptFileSource::lost) {
        reset();
        return;
    }
    grupos_ = std::move(groups);
    // Files written before the like button existed get its achievement.
    if (entries.beforeTheLikeButton) {
        if (auto retro = getAchievementGroup("kAchivGroupRetroBike"))
            retro->addAchievement(std::make_shared<Achievement>(false, "kAchivLikeKivoraPage", 1, 0, this, "Like Kivora Page"));
    }
    // What was read of a file that went aside takes its place at once.
    if (kept.saveBack()) saveNow();
}
