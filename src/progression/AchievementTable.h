// The table of the achievements: twelve groups in table order (nine that unlock outfits, three
// counters without an id), their achievements, and their prerequisites by row number (1 to 12).
// It is what a new table is made of, and the table of the entries of the achievements file
// ("penguinachievements.plist", a keyed archive {"allAchievementsGroups": [groups]}), which the
// file is read against, entry by entry: the groups of the list by place, each group's stored
// fields, the achievements of its list by place, each achievement's stored fields. Each entry's
// range is what the game itself writes there; its default is what a new table holds.
// Depends on: AchievementGroup, platform storage (kept entries).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/kept_entries.h"
#include "progression/AchievementGroup.h"

namespace achievement_table {

struct AchievementRow {
    const char* id;
    int necessario;
    const char* descricao;
    const char* segundoTexto = nullptr;  // the description when null
    bool mostra = true;                  // a banner and the group check on completion
};
struct GroupRow {
    const char* id;  // null for the counters
    std::vector<AchievementRow> conquistas;
    std::vector<int> requisitos;
};

const std::vector<GroupRow>& rows();

// The entries of the group list: one a group, each the dictionary of a group's fields (its
// default: a new table's group).
const std::vector<platform::KeptEntry>& groups();
// The stored fields of group `g` (from 0): its id, its three flags, its list of achievements and
// its prerequisites (stored as the prerequisite groups themselves; read as their places in the list).
const std::vector<platform::KeptEntry>& groupFields(size_t g);
// The entries of group `g`'s list of achievements: one an achievement, each the dictionary of its
// fields (its default: a new table's achievement).
const std::vector<platform::KeptEntry>& achievements(size_t g);
// The stored fields of achievement `a` of group `g`.
const std::vector<platform::KeptEntry>& achievementFields(size_t g, size_t a);

// Links each group of a list in table order to its prerequisites, as the table names them.
void linkPrerequisites(const std::vector<std::shared_ptr<AchievementGroup>>& groups);

// The key of the group list in the archive's root, and the class names the archive gives the two
// kinds of objects.
inline constexpr const char* kListKey = "allAchievementsGroups";
inline constexpr const char* kGroupClass = "AchievementGroup";
inline constexpr const char* kAchievementClass = "Achievement";

}  // namespace achievement_table
