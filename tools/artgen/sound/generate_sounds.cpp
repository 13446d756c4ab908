// artgen's sound step: renders every effect and music of the game into <out>/sounds/.
#include <filesystem>
#include <string>

#include "../artgen.h"
#include "output_format.h"
#include "recipes.h"
#include "synth.h"
#include "wav_file.h"

namespace artgen {

void generateSounds(const std::filesystem::path& outDir) {
    const std::filesystem::path folder = outDir / "sounds";
    std::filesystem::create_directories(folder);
    for (const auto& recipes : {sound::effectRecipes(), sound::musicRecipes()})
        for (const sound::Recipe& recipe : recipes)
            sound::writeWav(folder / (std::string(recipe.name) + ".wav"),
                            sound::toOutputFormat(sound::toPcm(recipe.render())), sound::kOutputRate,
                            sound::kOutputChannels);
}

}  // namespace artgen
