// The sprite layouts of the world atlas and the penguin sheets, read from the data files in
// assets/art/ so that the images and the game's sprite records always agree.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace artgen {

// One sprite record: corner 0 (top left) and corner 3 (bottom right) in texture coordinates,
// u right and v down, and the anchor (a point on the atlas; an offset from corner 0 on a sheet).
struct SpriteRecord {
    double u0 = 0, v0 = 0, u3 = 0, v3 = 0;
    bool hasAnchor = false;
    double au = 0, av = 0;
};

struct AtlasWorld {
    int world = 0;
    std::string theme;  // antartida, sahara, rio, rainbow, hawaii, everest
    std::string large, small;
};

struct AtlasLayout {
    std::vector<AtlasWorld> worlds;
    int largeSize = 1024, smallSize = 512;
    std::map<std::string, SpriteRecord> records;
    const SpriteRecord& at(const std::string& name) const;
};

struct SheetOutfit {
    int type = 0;
    std::string word, image;
};

struct SheetLayout {
    int width = 512, height = 1024;
    std::vector<SheetOutfit> outfits;
    std::map<std::string, SpriteRecord> records;
    // The record of an outfit word and a pose suffix such as "MergulhoTexCoords".
    const SpriteRecord& pose(const std::string& word, const std::string& suffix) const;
};

// The five pose suffixes of a sheet record name, in the order walk-open, walk-closed,
// fly-open, fly-closed, dive.
extern const char* const kPoseSuffixes[5];

AtlasLayout loadAtlasLayout(const std::filesystem::path& file);
SheetLayout loadSheetLayout(const std::filesystem::path& file);

// Where the layout files live (set by the build).
std::filesystem::path artDataDir();

}  // namespace artgen
