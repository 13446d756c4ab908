// The parts of the image generator, called in turn by generateImages (images.cpp).
#pragma once
#include <filesystem>

#include "layout.h"

namespace artgen {

void generateAtlases(const std::filesystem::path& out, const AtlasLayout& layout);
void generateSheets(const std::filesystem::path& out, const SheetLayout& layout);
void generateBackgrounds(const std::filesystem::path& out);  // full-screen menu backgrounds
void generateMenuImages(const std::filesystem::path& out);   // buttons, stars, cards, panels
void generateShopImages(const std::filesystem::path& out);   // shop, offers, bonus wheel, daily bonus
void generateShopScreenImages(const std::filesystem::path& out);  // shop screen, tiles, unlock rays, offer pop-ups
void generateMultiplayerImages(const std::filesystem::path& out);
void generateAdImages(const std::filesystem::path& out);  // the ad service's house ads (ads/)

}  // namespace artgen
