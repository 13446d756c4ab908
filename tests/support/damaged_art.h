// The game's art as a broken installation or a failing disk leaves it: a copy of the build's
// art folder where some pictures are damaged or missing, for the game to be pointed at
// (VANTORO_BUNDLE_DIR for a process, Bundle::setSearchFolders in this one). The build's own
// folder is never written: the copy holds links to its files, and real files for the damaged.
//
//   testsupport::DamagedArt art(bundle, {{"TexturaRio_Old.png", testsupport::ArtDamage::BadChecksum}});
//   ... env VANTORO_BUNDLE_DIR=art.folder() vantoro shot ...
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

enum class ArtDamage {
    CutInHalf,     // the file's first half
    RandomBytes,   // as many bytes, at random
    BadChecksum,   // the first image data chunk's CRC wrong
    GiantSize,     // the header says 60000x60000 (its CRC right)
    Emptied,       // no bytes
    Missing,       // no file
};
inline constexpr ArtDamage kArtDamages[] = {ArtDamage::CutInHalf, ArtDamage::RandomBytes, ArtDamage::BadChecksum,
                                            ArtDamage::GiantSize, ArtDamage::Emptied, ArtDamage::Missing};
const char* nameOf(ArtDamage damage);

// `png` (a whole PNG file) damaged so; empty for Emptied and Missing.
std::string damagedPng(const std::string& png, ArtDamage damage);

class DamagedArt {
public:
    // A copy of the art folder `bundle` with each picture of `damaged` (file names in its top
    // folder) damaged as said.
    DamagedArt(const std::filesystem::path& bundle, const std::map<std::string, ArtDamage>& damaged);
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    TempDir folder_;
};

}  // namespace testsupport
