// artgen: makes every image, sprite sheet, sound and music loop the game loads, into one
// output folder (the build's bundle). Run by the build; deterministic output.
#pragma once
#include <filesystem>

namespace artgen {

// Textures, world atlases, penguin sheets and UI images (PNG).
void generateImages(const std::filesystem::path& outDir);
// Short sound effects and music loops.
void generateSounds(const std::filesystem::path& outDir);

}  // namespace artgen
