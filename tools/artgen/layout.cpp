// Reads assets/art/world_atlas.json and assets/art/penguin_sheets.json.
#include "layout.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace artgen {
namespace {

using nlohmann::json;

// Throws std::runtime_error when the file cannot be opened, and json::parse throws on malformed
// text, so a loader below never goes on with an empty document.
json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return json::parse(in);
}

// Corners are required: at() throws when c0 or c3 is missing or too short. Only the anchor is
// optional; without it hasAnchor stays false and au and av stay 0.
std::map<std::string, SpriteRecord> readRecords(const json& j) {
    std::map<std::string, SpriteRecord> out;
    for (auto& [name, r] : j.items()) {
        SpriteRecord s;
        s.u0 = r.at("c0").at(0);
        s.v0 = r.at("c0").at(1);
        s.u3 = r.at("c3").at(0);
        s.v3 = r.at("c3").at(1);
        if (r.contains("anchor")) {
            s.hasAnchor = true;
            s.au = r["anchor"].at(0);
            s.av = r["anchor"].at(1);
        }
        out[name] = s;
    }
    return out;
}

}  // namespace

// The extern declaration in layout.h gives this const array external linkage; a const at namespace
// scope would otherwise be private to its source file.
const char* const kPoseSuffixes[5] = {"AndarBracoabertoTexCoords", "AndarBracofechadoTexCoords",
                                      "VoarBracoabertoTexCoords", "VoarBracofechadoTexCoords",
                                      "MergulhoTexCoords"};

// The reference points into the records map, so it is valid only while this layout exists and
// keeps that entry.
const SpriteRecord& AtlasLayout::at(const std::string& name) const {
    auto it = records.find(name);
    if (it == records.end()) throw std::runtime_error("world atlas has no record " + name);
    return it->second;
}

const SpriteRecord& SheetLayout::pose(const std::string& word, const std::string& suffix) const {
    auto it = records.find(word + suffix);
    // The second spelling is tried only after the first has failed, so a record under the usual
    // name wins. If both are missing, the error names the usual one.
    if (it == records.end() && suffix == "VoarBracoabertoTexCoords")
        it = records.find(word + "VoarBracoAbertoTexCoords");  // the spaceman's spelling
    if (it == records.end()) throw std::runtime_error("penguin sheets have no record " + word + suffix);
    return it->second;
}

AtlasLayout loadAtlasLayout(const std::filesystem::path& file) {
    json j = readJson(file);
    AtlasLayout a;
    // Worlds keep their order in the file.
    for (auto& w : j.at("worlds"))
        a.worlds.push_back({w.at("world"), w.at("theme"), w.at("large"), w.at("small")});
    a.largeSize = j.at("sizes").at("large");
    a.smallSize = j.at("sizes").at("small");
    a.records = readRecords(j.at("records"));
    return a;
}

SheetLayout loadSheetLayout(const std::filesystem::path& file) {
    json j = readJson(file);
    SheetLayout s;
    s.width = j.at("size").at(0);
    s.height = j.at("size").at(1);
    for (auto& o : j.at("outfits")) s.outfits.push_back({o.at("type"), o.at("word"), o.at("image")});
    s.records = readRecords(j.at("records"));
    return s;
}

std::filesystem::path artDataDir() { return VANTORO_ART_DIR; }

}  // namespace artgen
