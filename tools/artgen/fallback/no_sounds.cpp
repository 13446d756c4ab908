// Stand-in used only while the sound generator (tools/artgen/sound/) has no sources yet:
// the bundle then simply has no sounds.
#include "../artgen.h"

namespace artgen {

void generateSounds(const std::filesystem::path&) {}

}  // namespace artgen
