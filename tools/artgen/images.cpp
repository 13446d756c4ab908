// generateImages: every picture the game loads, written into the bundle folder. The groups
// are independent (each writes its own files), so they are drawn on parallel threads.
#include <exception>
#include <functional>
#include <future>
#include <vector>

#include "artgen.h"
#include "images.h"

namespace artgen {

void generateImages(const std::filesystem::path& outDir) {
    const std::filesystem::path data = artDataDir();
    const AtlasLayout atlas = loadAtlasLayout(data / "world_atlas.json");
    const SheetLayout sheets = loadSheetLayout(data / "penguin_sheets.json");
    std::vector<std::function<void()>> groups = {
        [&] { generateAtlases(outDir, atlas); },
        [&] { generateSheets(outDir, sheets); },
        [&] { generateBackgrounds(outDir); },
        [&] {
            generateMenuImages(outDir);
            generateShopImages(outDir);
            generateShopScreenImages(outDir);
            generateMultiplayerImages(outDir);
        },
        [&] { generateAdImages(outDir); },
    };
    std::vector<std::future<void>> running;
    for (auto& g : groups) running.push_back(std::async(std::launch::async, g));
    for (auto& r : running) r.get();  // rethrows the first failure
}

}  // namespace artgen
