// The star-time table: the one-, two- and three-star times of the levels whose times can be
// tuned after release. World 6 takes its times from here instead of the level table; each of
// its eight levels has a built-in entry, and the remote configuration's "WI" section can
// replace them (setValues). A remote world that carries only some levels replaces those;
// the others keep their built-in times.
//
// Depends on: platform/data (JSON values of the remote section); it is a handler of the remote
// configuration (XRBaseRemoteConfigProtocol, a header of its own).
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/data/json.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"

// The three star times of one level, in seconds. A finish within a limit earns that star.
class LevelInfo {
public:
    LevelInfo(float oneTimeStar, float twoStarTime, float threeStarTime);  // initWithOneTimeStar:TwoStarTime:ThreeStarTime:

    // A level entry of the remote section: an object with "1", "2" and "3" (numbers, or strings
    // that read as numbers). Nothing unless all three are there and make a usable level: each
    // finite and above zero, and one star >= two stars >= three stars.
    static std::optional<LevelInfo> buildWorldInfoFromInfo(const platform::Json& info);

    float oneStarTime() const { return oneStarTime_; }
    float twoStarTime() const { return twoStarTime_; }
    float threeStarTime() const { return threeStarTime_; }

private:
    float oneStarTime_;
    float twoStarTime_;
    float threeStarTime_;
};

// One world's star times: level number -> LevelInfo.
class WorldInfo {
public:
    std::optional<LevelInfo> getLevelInfoForLevelNumber(int levelNumber) const;
    // Stores the info under the level number; an empty info is ignored.
    void setLevelInfo(const std::optional<LevelInfo>& info, int forLevelNumber);

    // A world entry of the remote section: an object with the levels "1" to "8". Nothing when
    // it is not an object; an object without any usable level gives an empty world.
    static std::optional<WorldInfo> buildWorldInfoFromInfo(const platform::Json& info);

    const std::map<int, LevelInfo>& levelsInfo() const { return levelsInfo_; }

private:
    std::map<int, LevelInfo> levelsInfo_;
};

// The table of the run: built-in worlds and those received from the remote configuration.
// Made once by the application delegate, which hands it the "WI" section.
class WorldInfoManager : public XRBaseRemoteConfigProtocol {
public:
    WorldInfoManager();  // init

    std::map<int, WorldInfo> buildWorldsDefaultInfo() const;
    // The built-in world: world 6 only.
    std::optional<WorldInfo> buildWorldDefaultInfoForWorldNumber(int worldNumber) const;

    // Handler of the remote section "WI": its member "6" replaces the remote world 6 when it is
    // an object; anything else leaves the earlier state.
    void setValues(const platform::Json& value, const std::string& fromKey) override;

    // The remote world, else the built-in one, else nullptr.
    const WorldInfo* getInfoForWorldNumber(int worldNumber) const;
    const WorldInfo* getDefaultInfoForWorldNumber(int worldNumber) const;
    // The level in the remote world, else in the built-in world, else nothing.
    std::optional<LevelInfo> getInfoForLevelNumber(int levelNumber, int worldNumber) const;

private:
    std::map<int, WorldInfo> worldsDefaultInfo_;
    std::map<int, WorldInfo> worldsCurrentInfo_;
};
