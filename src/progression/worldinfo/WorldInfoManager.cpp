/*
 * Keeps two tables of star times, the built-in worlds made in the constructor and the worlds
 * received later through setValues, and answers lookups from the received one first. A remote
 * section is turned from JSON into a WorldInfo, then into one LevelInfo for each level, and an
 * entry that fails its checks is dropped on the way. A dropped or absent level is simply not in
 * the received world, which is what makes getInfoForLevelNumber go on to the built-in times.
 */
#include "progression/worldinfo/WorldInfoManager.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// A star time as the remote section gives it: a number, or a string that starts with one
// (leading blanks and a '+' sign allowed, anything after the number ignored).
std::optional<float> floatValue(const platform::Json& value) {
    if (value.is_number()) {
        return static_cast<float>(value.get<double>());
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    std::string_view s(text);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    // from_chars takes a minus sign but not a plus, so the plus is removed by hand: " +12.5s"
    // reads as 12.5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    // Text without a number at its start, such as "abc" or an empty string, ends here.
    if (error != std::errc() || end == s.data()) {
        return std::nullopt;
    }
    return static_cast<float>(parsed);
}

// The finite check matters because from_chars also reads "inf" and "nan" as numbers.
bool usableTime(float seconds) { return std::isfinite(seconds) && seconds > 0.0f; }

}  // namespace

// ---- LevelInfo ----

LevelInfo::LevelInfo(float oneTimeStar, float twoStarTime, float threeStarTime)
    : oneStarTime_(oneTimeStar), twoStarTime_(twoStarTime), threeStarTime_(threeStarTime) {}

std::optional<LevelInfo> LevelInfo::buildWorldInfoFromInfo(const platform::Json& info) {
    // All three keys are checked before the lookups below, which count on them being there.
    if (!info.is_object() || !info.contains("1") || !info.contains("2") || !info.contains("3")) {
        return std::nullopt;
    }
    const std::optional<float> one = floatValue(info["1"]);
    const std::optional<float> two = floatValue(info["2"]);
    const std::optional<float> three = floatValue(info["3"]);
    if (!one || !two || !three) {
        return std::nullopt;
    }
    // A time that is not a time, or limits out of order, would leave a level that cannot be
    // played (ended at once, or never ended); such a level keeps its built-in times.
    if (!usableTime(*one) || !usableTime(*two) || !usableTime(*three) || *one < *two || *two < *three) {
        return std::nullopt;
    }
    return LevelInfo(*one, *two, *three);
}

// ---- WorldInfo ----

std::optional<LevelInfo> WorldInfo::getLevelInfoForLevelNumber(int levelNumber) const {
    const auto found = levelsInfo_.find(levelNumber);
    if (found == levelsInfo_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void WorldInfo::setLevelInfo(const std::optional<LevelInfo>& info, int forLevelNumber) {
    if (!info) {
        return;
    }
    // LevelInfo has no default constructor, so the map's [] operator cannot be used here. A second
    // info for the same level replaces the first.
    levelsInfo_.insert_or_assign(forLevelNumber, *info);
}

std::optional<WorldInfo> WorldInfo::buildWorldInfoFromInfo(const platform::Json& info) {
    if (!info.is_object()) {
        return std::nullopt;
    }
    WorldInfo world;
    // Keys outside "1" to "8" are not looked at.
    for (int level = 1; level <= 8; ++level) {
        const auto entry = info.find(std::to_string(level));
        if (entry == info.end()) {
            continue;
        }
        // An unusable entry comes back empty and setLevelInfo ignores it, so one bad level does
        // not cost the world its other levels.
        world.setLevelInfo(LevelInfo::buildWorldInfoFromInfo(*entry), level);
    }
    return world;
}

// ---- WorldInfoManager ----

WorldInfoManager::WorldInfoManager() : worldsDefaultInfo_(buildWorldsDefaultInfo()) {}

// Runs while the constructor is still initialising the members, so neither this nor the builder it
// calls may read one.
std::map<int, WorldInfo> WorldInfoManager::buildWorldsDefaultInfo() const {
    std::map<int, WorldInfo> worlds;
    if (std::optional<WorldInfo> world6 = buildWorldDefaultInfoForWorldNumber(6)) {
        worlds.emplace(6, std::move(*world6));
    }
    return worlds;
}

std::optional<WorldInfo> WorldInfoManager::buildWorldDefaultInfoForWorldNumber(int worldNumber) const {
    if (worldNumber != 6) {
        return std::nullopt;
    }
    WorldInfo world;
    // Each row must run from the slowest limit to the fastest: this constructor does not check the
    // order as buildWorldInfoFromInfo does.
    world.setLevelInfo(LevelInfo(25.0f, 12.0f, 10.1f), 1);
    world.setLevelInfo(LevelInfo(26.0f, 21.0f, 19.0f), 2);
    world.setLevelInfo(LevelInfo(26.0f, 24.0f, 21.5f), 3);
    world.setLevelInfo(LevelInfo(25.8f, 21.8f, 19.2f), 4);
    world.setLevelInfo(LevelInfo(28.0f, 26.0f, 24.0f), 5);
    world.setLevelInfo(LevelInfo(25.0f, 23.0f, 21.1f), 6);
    world.setLevelInfo(LevelInfo(27.0f, 25.5f, 23.5f), 7);
    world.setLevelInfo(LevelInfo(25.3f, 23.3f, 21.3f), 8);
    return world;
}

void WorldInfoManager::setValues(const platform::Json& value, const std::string& fromKey) {
    if (!value.is_object()) {
        return;
    }
    const auto world6 = value.find("6");
    if (world6 == value.end()) {
        return;
    }
    if (std::optional<WorldInfo> world = WorldInfo::buildWorldInfoFromInfo(*world6)) {
        // The whole remote world is replaced, not merged. If an earlier section gave level 3 and
        // this one gives only level 5, level 3 goes back to its built-in 26, 24 and 21.5.
        worldsCurrentInfo_.insert_or_assign(6, std::move(*world));
    }
}

const WorldInfo* WorldInfoManager::getInfoForWorldNumber(int worldNumber) const {
    if (const auto current = worldsCurrentInfo_.find(worldNumber); current != worldsCurrentInfo_.end()) {
        // Points into the manager's own map: the caller does not own it, and a later setValues
        // overwrites the world behind it.
        return &current->second;
    }
    return getDefaultInfoForWorldNumber(worldNumber);
}

const WorldInfo* WorldInfoManager::getDefaultInfoForWorldNumber(int worldNumber) const {
    const auto found = worldsDefaultInfo_.find(worldNumber);
    return found == worldsDefaultInfo_.end() ? nullptr : &found->second;
}

std::optional<LevelInfo> WorldInfoManager::getInfoForLevelNumber(int levelNumber, int worldNumber) const {
    if (const WorldInfo* world = getInfoForWorldNumber(worldNumber)) {
        // With a remote world 6 that lacks level 2, this finds nothing and the built-in 26, 21 and
        // 19 are returned below.
        if (std::optional<LevelInfo> level = world->getLevelInfoForLevelNumber(levelNumber)) {
            return level;
        }
    }
    if (const WorldInfo* builtIn = getDefaultInfoForWorldNumber(worldNumber)) {
        return builtIn->getLevelInfoForLevelNumber(levelNumber);
    }
    return std::nullopt;
}
