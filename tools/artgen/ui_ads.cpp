// The house ads of the game's own that the local ad service serves (assets/art/ad_campaigns.json):
// for each campaign a full-screen interstitial, the still of a rewarded video, and banners of
// 320x50, 468x60 and 728x90 points, all at twice their points, into the bundle's ads/ folder
// as "<campaign>-interstitial.png", "<campaign>-video.png" and "<campaign>-<W>x<H>.png". The
// campaign list is copied beside them (ads/campaigns.json) for the ad service to read.
//
// A banner keeps its left third a flat field of the campaign's colour (its text and picture
// sit to the right), so a picture of a screen can tell which banner it shows.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "images.h"
#include "scenery.h"
#include "sprites.h"
#include "ui_kit.h"

namespace artgen {
namespace {

struct Campaign {
    std::string id, kind, headline, tagline, theme;
    Outfit outfit = Outfit::Normal;
};

Rgb campaignColor(const Campaign& c) {
    if (c.kind == "outfit") return outfitColor(c.outfit);
    if (c.kind == "world") return hex(0x2fb5a0);
    return hex(0xffc02e);
}

// The campaign's picture in a box (x, y, w, h): the outfit's penguin, the world's landscape or
// a crossed-out "AD" sign.
void campaignPicture(cairo_t* cr, const Campaign& c, double x, double y, double w, double h) {
    cairo_save(cr);
    if (c.kind == "outfit") {
        penguinPortrait(cr, c.outfit, x + w / 2, y + h * 0.96, h * 0.9);
    } else if (c.kind == "world") {
        roundRectPath(cr, x, y, w, h, std::min(w, h) * 0.12);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        drawScenery(cr, themeNamed(c.theme), w, h);
    } else {
        const double r = std::min(w, h) * 0.42, cx = x + w / 2, cy = y + h / 2;
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        fillStroke(cr, hex(0xffffff), hex(0xd7262e), r * 0.16);
        outlinedText(cr, "AD", cx, cy, r * 0.8, hex(0x333333), hex(0xffffff), 0);
        cairo_move_to(cr, cx - r * 0.7, cy - r * 0.7);
        cairo_line_to(cr, cx + r * 0.7, cy + r * 0.7);
        setColor(cr, hex(0xd7262e));
        cairo_set_line_width(cr, r * 0.16);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// A full-screen creative of w x h points: rays in the campaign's colour, the picture, the
// headline and tagline, and a call to action.
void fullScreen(cairo_t* cr, const Campaign& c, double w, double h, const std::string& action) {
    const Rgb color = campaignColor(c);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_pattern_t* p = verticalStops(0, h, {lighter(color, 0.45), color, darker(color, 0.35)});
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_save(cr);
    cairo_translate(cr, w * 0.3, h * 0.55);
    for (int i = 0; i < 24; i += 2) {
        cairo_move_to(cr, 0, 0);
        cairo_arc(cr, 0, 0, w, i * M_PI / 12, (i + 1) * M_PI / 12);
        cairo_close_path(cr);
    }
    setColor(cr, hex(0xffffff), 0.14);
    cairo_fill(cr);
    cairo_restore(cr);
    campaignPicture(cr, c, w * 0.06, h * 0.2, w * 0.48, h * 0.7);
    outlinedText(cr, c.headline, w * 0.76, h * 0.3, h * 0.11, hex(0xffffff), darker(color, 0.6), h * 0.02, w * 0.44);
    outlinedText(cr, c.tagline, w * 0.76, h * 0.46, h * 0.05, hex(0xfff6d0), darker(color, 0.6), h * 0.01, w * 0.44);
    pillButton(cr, w * 0.58, h * 0.62, w * 0.36, h * 0.16, hex(0x3ec44a), action);
}

// A banner of w x h points: the flat field of the campaign's colour, then the headline, the
// tagline and the picture to the right.
void banner(cairo_t* cr, const Campaign& c, double w, double h) {
    const Rgb color = campaignColor(c);
    cairo_rectangle(cr, 0, 0, w, h);
    setColor(cr, color);
    cairo_fill(cr);
    cairo_rectangle(cr, 1, 1, w - 2, h - 2);
    setColor(cr, darker(color, 0.4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    outlinedText(cr, c.headline, w * 0.6, h * 0.36, h * 0.34, hex(0xffffff), darker(color, 0.6), h * 0.06, w * 0.42);
    outlinedText(cr, c.tagline, w * 0.6, h * 0.74, h * 0.2, hex(0xfff6d0), darker(color, 0.6), h * 0.03, w * 0.42);
    campaignPicture(cr, c, w * 0.83, h * 0.06, w * 0.15, h * 0.88);
}

std::vector<Campaign> readCampaigns(const std::filesystem::path& file, nlohmann::json* whole) {
    std::ifstream in(file);
    *whole = nlohmann::json::parse(in);
    std::vector<Campaign> campaigns;
    for (const auto& entry : (*whole)["campaigns"]) {
        Campaign c;
        c.id = entry.at("id").get<std::string>();
        c.kind = entry.at("kind").get<std::string>();
        c.headline = entry.at("headline").get<std::string>();
        c.tagline = entry.at("tagline").get<std::string>();
        c.theme = entry.value("theme", "");
        c.outfit = static_cast<Outfit>(entry.value("outfit", 0));
        campaigns.push_back(c);
    }
    return campaigns;
}

}  // namespace

void generateAdImages(const std::filesystem::path& out) {
    nlohmann::json whole;
    const std::vector<Campaign> campaigns = readCampaigns(artDataDir() / "ad_campaigns.json", &whole);
    const std::filesystem::path folder = out / "ads";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "campaigns.json") << whole.dump(2) << "\n";
    struct BannerSize {
        int w, h;
    };
    constexpr BannerSize kBannerSizes[] = {{320, 50}, {468, 60}, {728, 90}};
    for (const Campaign& c : campaigns) {
        const auto draw = [&](const std::string& name, int w, int h, const DrawFn& fn) {
            Canvas canvas(w * 2, h * 2);
            cairo_scale(canvas.cr(), 2, 2);
            fn(canvas.cr(), w, h);
            canvas.save(folder / (c.id + "-" + name + ".png"));
        };
        draw("interstitial", 480, 320, [&](cairo_t* cr, double w, double h) { fullScreen(cr, c, w, h, "GET IT"); });
        draw("video", 480, 320, [&](cairo_t* cr, double w, double h) { fullScreen(cr, c, w, h, "PLAY NOW"); });
        for (const BannerSize& s : kBannerSizes)
            draw(std::to_string(s.w) + "x" + std::to_string(s.h), s.w, s.h,
                 [&](cairo_t* cr, double w, double h) { banner(cr, c, w, h); });
    }
}

}  // namespace artgen
