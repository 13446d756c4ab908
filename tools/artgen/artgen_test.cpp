// Checks the generated bundle against what the game loads: every picture exists under its
// name, decodes as PNG of the expected size and is not one flat colour; the sprite records of
// the world atlas and the penguin sheets stay inside their images, do not overlap, cover drawn
// pixels, and keep the values the game's drawing code relies on.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Compares the generated PNG files in one directory, and the JSON sprite records in another, with
// tables written out by hand here. The list of names and sizes drives the first test; the others
// parse the records, turn each into a rectangle of texture fractions and measure that part of the
// decoded picture for overlap and drawn pixels. Each test loads its own data and shares only the
// two constant paths, so they can run in any order. The bundle has to be generated before they
// run.
const fs::path kBundle = VANTORO_BUNDLE_DIR;
const fs::path kArt = VANTORO_ART_DIR;

// The size is that of the plain file, and the name must end in ".png", because the name of the
// twin is made by cutting off the last four characters.
struct Expected {
    std::string name;
    int w, h;
    bool retina;  // a name@2x.png twin of double size exists too
};

// The list is kept by hand and read in one direction: a listed picture must exist, but a picture
// in the bundle that is not listed here goes unnoticed.
std::vector<Expected> expectedImages() {
    std::vector<Expected> v;
    // Retina is the default, so a picture without a twin has to pass false explicitly; otherwise
    // the first test fails on the absent @2x file.
    auto add = [&](const std::string& n, int w, int h, bool retina = true) { v.push_back({n, w, h, retina}); };
    for (const char* n : {"TexturaAntartida_Old", "TexturaSahara_Old", "TexturaRio_Old", "TexturaRainbow",
                          "TexturaHawaii_Old", "TexturaEverest_A_1024"})
        add(std::string(n) + ".png", 1024, 1024, false);
    for (const char* n : {"TexturaAntartida_OldB", "TexturaSahara_OldB", "TexturaRio_OldB", "TexturaRainbowB",
                          "TexturaHawaii_OldB", "TexturaEverest_A_512"})
        add(std::string(n) + ".png", 512, 512, false);
    for (const char* n : {"Normal", "Kids", "Super", "Pinguinette", "Mago", "Soldado", "Ninja", "Greaser", "Zumbi",
                          "Punk", "Barbaro", "Urso", "Space"})
        add(std::string(n) + "_Penguin.png", 512, 1024, false);
    add("Bombeiro_Penguin_v3.png", 512, 1024, false);

    for (const char* b : {"tela_inicial", "labBackground", "fundo_menu", "fundo_mundo1", "fundo_mundo2",
                          "fundo_mundo3", "fundo_mundo4", "fundo_mundo5", "fundo_mundo6"}) {
        // A std::string is needed for the comparisons below, since == on two char pointers would
        // compare addresses, not text.
        std::string s = b;
        bool lab = s == "labBackground";
        add(s + ".png", 480, 320);
        // Three naming patterns meet here: tela_inicial gives tela_inicial-568h_v3.png,
        // labBackground gives labBackgroundiPhone5.png without a hyphen, and fundo_menu gives
        // fundo_menu-568h.png.
        add(s == "tela_inicial" ? "tela_inicial-568h_v3.png" : lab ? "labBackgroundiPhone5.png" : s + "-568h.png", 568, 320);
        add(lab ? "labBackgroundiPad.png" : s + "-iPad.png", 1024, 768, false);
    }
    add("estrela1.png", 24, 24);
    add("estrela2.png", 24, 24);
    add("cadeado.png", 32, 40);
    add("fase.png", 56, 56);
    for (int i = 1; i <= 8; ++i) add("mundo" + std::to_string(i) + ".png", 140, 100);
    for (const char* n : {"pinguim", "kids", "super", "V02_pinguinette", "magic", "soldier", "ninja", "quiffo",
                          "zombie", "punk", "viking", "fireman", "bear", "space"})
        add(std::string("choose_big_") + n + ".png", 200, 150);
    // These names are not the choose_big_ names again: several carry a V02_ prefix here only, and
    // soldier becomes V02_soldado, so the two lists cannot share one loop.
    for (const char* n : {"V02_pinguim", "kids", "super", "V02_pinguinette", "magic", "V02_soldado", "ninja", "quiffo",
                          "V02_zombie", "punk", "V02_viking", "fireman", "V02_bear", "space"})
        add(std::string("choose_mode_") + n + ".png", 100, 75);
    for (const char* n : {"play", "options", "shop", "multiplayer", "resume", "retry", "menu", "next"})
        add(std::string("btn_") + n + ".png", 160, 48);
    for (const char* n : {"skip", "unlock", "noads", "help", "stop", "spin"}) add(std::string("btn_") + n + ".png", 120, 48);
    for (const char* n : {"back", "pause", "leaderboard", "achievements", "shop_icon", "multiplayer_icon"})
        add(std::string("btn_") + n + ".png", 44, 44);
    add("btn_facebook.png", 130, 44);
    add("btn_guest.png", 130, 44);
    add("btn_blank.png", 124, 44);
    add("switch_on.png", 80, 32);
    add("switch_off.png", 80, 32);
    add("fundo_options.png", 300, 196);
    add("help_panel.png", 400, 220);
    add("unlock_panel.png", 400, 220);
    add("btn_superfish.png", 64, 64);
    add("fundo_pause.png", 320, 240);
    add("fundo_gameover.png", 320, 240);
    add("fundo_gameover_v2.png", 440, 260);
    add("fundo_fimdafase.png", 360, 244);
    add("logo.png", 280, 80);
    add("logo-568h.png", 300, 86);
    add("logo-iPad.png", 560, 160, false);
    add("fundo_resultado.png", 400, 284);

    for (const char* n : {"kids", "super", "penguinette", "magic", "s_p_old", "girl_old", "magic_old"})
        add(std::string("shop_") + n + ".png", 120, 120);
    // These nine need a second picture, _escuro, of the same size, unlike the seven in the loop
    // above.
    for (const char* n : {"soldado", "ninja", "quiffo", "zumbi", "punk", "barbaro", "bombeiro", "bear", "space"}) {
        add(std::string("shop_") + n + ".png", 120, 120);
        add(std::string("shop_") + n + "_escuro.png", 120, 120);
    }
    for (const char* n : {"offer_kids", "offer_pinguinette", "offer_super", "offer_magic"}) add(std::string(n) + ".png", 200, 160);
    // The shop screen, its tiles, the unlock rays and glow, the offer pop-up and banner.
    add("shop_background.png", 480, 320);
    add("shop_card_bg.png", 120, 270);
    add("popup_offer_bg.png", 360, 260);
    add("offer_banner_bg.png", 300, 76);
    add("offer_fish.png", 110, 120);
    for (const char* n : {"unlock_rays1", "unlock_rays2", "unlock_rays3"}) add(std::string(n) + ".png", 100, 100);
    add("unlock_glow.png", 200, 200);
    add("check.png", 16, 16);
    add("btn_getit.png", 150, 44);
    add("btn_useit.png", 110, 40);
    for (const char* d : {"01", "02", "03"}) {
        add(std::string("day_base") + d + ".png", 70, 90);
        add(std::string("day_base_lastday") + d + ".png", 70, 90);
        add(std::string("fish_") + d + ".png", 48, 32);
    }
    for (const char* n : {"roleta", "roleta_premo50", "roleta_premo40"}) add(std::string(n) + ".png", 260, 260);
    add("congratulations50_text.png", 300, 90);
    add("congratulations40_text.png", 300, 90);
    add("roleta_seta.png", 36, 44);
    add("bonus_flare.png", 300, 300);
    add("btn_collect.png", 100, 36);
    add("btn_buy_discount.png", 120, 40);
    add("fundo_bonus_shop.png", 460, 300);
    add("fundo_daily_bonus.png", 460, 200);

    for (const char* n : {"player-unico", "barra-topo", "barra-meio", "barra-final"})
        add(std::string("PDMulti_") + n + ".png", 300, 60);
    add("PDMulti_player-topoA.png", 300, 40);
    add("PDMulti_player-topoB.png", 300, 40);
    add("PDMulti_barra-avatar.png", 50, 50);
    for (const char* n : {"bt-play", "bt-poke", "invite"}) add(std::string("PDMulti_") + n + ".png", 70, 32);
    for (int i = 1; i <= 3; ++i) add("multi_taca-" + std::to_string(i) + ".png", 32, 32);
    add("sectionHeader.png", 320, 22);
    add("Button_x.png", 30, 30);
    add("icone114.png", 114, 114, false);
    return v;
}

// Lets unique_ptr give the surface back to cairo, so a failed ASSERT, which returns from the test
// early, does not leak it.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Image = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Cairo reports a missing or undecodable file through the status of a non-null error surface, so
// the pointer alone proves nothing. Such a surface is released by img on return and the caller
// gets null instead.
Image load(const fs::path& p) {
    Image img(cairo_image_surface_create_from_png(p.c_str()));
    if (cairo_surface_status(img.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return img;
}

// The stride counts bytes and may exceed four times the width, so the row is found in bytes before
// the cast to 32-bit pixels. The result is premultiplied ARGB with alpha in the top byte; x and y
// must lie inside the image, as nothing is checked here.
std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    return reinterpret_cast<const std::uint32_t*>(d + static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x];
}

// A file that cannot be opened leaves the stream without data, so parse throws and the calling
// test fails.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

// Fractions of the image's width and height, from the upper left corner to the lower right, so one
// record fits both the 1024 and the 512 pixel atlas.
struct Rect {
    double u0, v0, u3, v3;
};

// Two opposite corners are enough for an upright rectangle. The record must hold both c0 and c3,
// because operator[] on a const json does not handle an absent key.
Rect rectOf(const json& r) { return {r["c0"][0], r["c0"][1], r["c3"][0], r["c3"][1]}; }

// Shares of the record's pixels that are drawn (alpha > 0) and fully opaque. With `centres`
// only the pixels whose centres lie inside the record count (those the game samples);
// otherwise every pixel the record touches.
struct Coverage {
    // Both are fractions from 0 to 1, and opaque is never above drawn, since a pixel with alpha
    // 255 counts in both.
    double drawn, opaque;
};

// Turns the record into pixel ranges for this image's size and counts alpha values in them. The
// upper left corner must lie inside the image: only the far ends are clamped, and an empty range
// would leave no total to divide by.
Coverage coverage(cairo_surface_t* s, const Rect& r, bool centres) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int x0, x1, y0, y1;  // half-open pixel ranges
    if (centres) {
        // Pixel x has its centre at x + 0.5, hence the shift by a half. For geloTexCoords, u from
        // 0.0586 to 0.0605, a width of 1024 gives columns 60 and 61, and a width of 512 only
        // column 30.
        x0 = static_cast<int>(std::ceil(r.u0 * w - 0.5));
        // A record narrower than a pixel may hold no centre at all; taking at least one column
        // keeps the range from being empty.
        x1 = std::max(x0 + 1, static_cast<int>(std::floor(r.u3 * w - 0.5)) + 1);
        y0 = static_cast<int>(std::ceil(r.v0 * h - 0.5));
        y1 = std::max(y0 + 1, static_cast<int>(std::floor(r.v3 * h - 0.5)) + 1);
    } else {
        // Rounding outwards takes in partly covered pixels: the fish, u from 0.5791 to 0.6885,
        // spans 592.998 to 705.024 at width 1024 and so counts columns 592 to 705.
        x0 = static_cast<int>(std::floor(r.u0 * w));
        x1 = std::max(x0 + 1, static_cast<int>(std::ceil(r.u3 * w)));
        y0 = static_cast<int>(std::floor(r.v0 * h));
        y1 = std::max(y0 + 1, static_cast<int>(std::ceil(r.v3 * h)));
    }
    // Keeps pixel() within the surface when a record reaches past the far edge, which
    // expectInsideUnitSquare reports without stopping the test.
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    long drawn = 0, opaque = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            unsigned a = pixel(s, x, y) >> 24;
            drawn += a > 0;
            opaque += a == 255;
            ++total;
        }
    // The conversion comes before the division; dividing the long counts would give 0 for every
    // partly drawn sprite.
    return {double(drawn) / total, double(opaque) / total};
}

// Strict comparisons let neighbours share an edge: peixeTexCoords ends at v 0.6992, exactly where
// flocoTexCoords begins, and the two do not overlap.
bool overlap(const Rect& a, const Rect& b) {
    return a.u0 < b.u3 && b.u0 < a.u3 && a.v0 < b.v3 && b.v0 < a.v3;
}

// World atlas anchors are positions in the image, while penguin sheet anchors are offsets from c0.
// For normalAndarBracoabertoTexCoords, u becomes 0.5469 + 0.1523 = 0.6992, which lies between
// 0.5469 and 0.8242.
void expectInsideUnitSquare(const std::string& name, const json& r, bool anchorIsOffset) {
    SCOPED_TRACE(name);
    Rect q = rectOf(r);
    EXPECT_LE(0.0, q.u0);
    // Strictly less, so that an empty or mirrored record fails too.
    EXPECT_LT(q.u0, q.u3);
    EXPECT_LE(q.u3, 1.0);
    EXPECT_LE(0.0, q.v0);
    EXPECT_LT(q.v0, q.v3);
    EXPECT_LE(q.v3, 1.0);
    if (r.contains("anchor")) {
        double au = r["anchor"][0], av = r["anchor"][1];
        if (anchorIsOffset) {
            au += q.u0;
            av += q.v0;
        }
        EXPECT_TRUE(q.u0 <= au && au <= q.u3 && q.v0 <= av && av <= q.v3) << "anchor outside the sprite";
    }
}

TEST(ArtBundle, EveryImageDecodesAtItsSizeAndIsNotFlat) {
    for (const Expected& e : expectedImages()) {
        for (int scale = 1; scale <= (e.retina ? 2 : 1); ++scale) {
            std::string name = scale == 1 ? e.name : e.name.substr(0, e.name.size() - 4) + "@2x.png";
            SCOPED_TRACE(name);
            Image img = load(kBundle / name);
            // Fatal, because the lines below use the surface; a wrong size or a flat colour is
            // only recorded and the loop goes on.
            ASSERT_TRUE(img) << "missing or not a PNG";
            EXPECT_EQ(cairo_image_surface_get_width(img.get()), e.w * scale);
            EXPECT_EQ(cairo_image_surface_get_height(img.get()), e.h * scale);
            std::uint32_t first = pixel(img.get(), 0, 0);
            bool varied = false;
            // Any pixel unlike the top left one settles the matter, and both loops then stop.
            for (int y = 0; y < e.h * scale && !varied; ++y)
                for (int x = 0; x < e.w * scale && !varied; ++x) varied = pixel(img.get(), x, y) != first;
            EXPECT_TRUE(varied) << "one flat colour";
        }
    }
}

TEST(WorldAtlas, RecordsLieInsideDoNotOverlapAndAreDrawnInEveryWorld) {
    json atlas = readJson(kArt / "world_atlas.json");
    const json& records = atlas["records"];
    std::vector<std::pair<std::string, Rect>> sprites;
    for (auto& [name, r] : records.items()) {
        expectInsideUnitSquare(name, r, false);
        // The names starting with fundo are sky records that cover the same area, so one of them
        // stands for all; comparing them with each other would report overlaps that are intended.
        if (name.rfind("fundo", 0) != 0 || name == "fundoGeloTexCoords") sprites.push_back({name, rectOf(r)});
    }
    for (size_t i = 0; i < sprites.size(); ++i)
        for (size_t j = i + 1; j < sprites.size(); ++j)
            EXPECT_FALSE(overlap(sprites[i].second, sprites[j].second)) << sprites[i].first << " and " << sprites[j].first;

    for (auto& w : atlas["worlds"]) {
        for (const char* size : {"large", "small"}) {
            std::string file = w[size];
            SCOPED_TRACE(file);
            Image img = load(kBundle / file);
            ASSERT_TRUE(img);
            for (auto& [name, r] : records.items()) {
                SCOPED_TRACE(name);
                // Sky and ground are judged by pixel centres, the same rule drawAtlas uses to
                // split them, and must be opaque throughout. Other sprites have transparent
                // surroundings, so for them a small drawn share is enough.
                bool solid = name.rfind("fundo", 0) == 0 || name == "geloTexCoords" || name == "dunaTexCoords" ||
                             name == "morroTexCoords" || name == "rainbowTexCoords" || name == "oceanTexCoords";
                Coverage c = coverage(img.get(), rectOf(r), solid);
                if (solid) {
                    // An exact comparison works here because equal counts divide to exactly 1.0.
                    EXPECT_EQ(c.opaque, 1.0) << "sky and ground must have no holes";
                } else {
                    EXPECT_GT(c.drawn, 0.05) << "the sprite is (nearly) empty";
                }
            }
        }
    }
}

TEST(PenguinSheets, EveryOutfitHasFivePosesInsideItsSheetAndDrawn) {
    json sheets = readJson(kArt / "penguin_sheets.json");
    const json& records = sheets["records"];
    const std::vector<std::string> poses = {"AndarBracoabertoTexCoords", "AndarBracofechadoTexCoords",
                                            "MergulhoTexCoords", "VoarBracoabertoTexCoords",
                                            "VoarBracofechadoTexCoords"};
    // The loop below finds missing records but not surplus ones; the count catches those. Two
    // outfits, for example, would need exactly 10 records.
    EXPECT_EQ(records.size(), sheets["outfits"].size() * poses.size());
    for (auto& o : sheets["outfits"]) {
        std::string word = o["word"];
        SCOPED_TRACE(word);
        Image img = load(kBundle / std::string(o["image"]));
        ASSERT_TRUE(img);
        // Starts empty for each outfit, so poses are compared only within one outfit's sheet and
        // equal positions on different sheets do not matter.
        std::vector<Rect> rects;
        for (std::string pose : poses) {
            std::string name = word + pose;
            // This one record is spelled with a capital A in Aberto, and the key lookup is
            // case-sensitive.
            if (name == "spaceVoarBracoabertoTexCoords") name = "spaceVoarBracoAbertoTexCoords";
            ASSERT_TRUE(records.contains(name)) << name;
            expectInsideUnitSquare(name, records[name], true);
            Rect r = rectOf(records[name]);
            EXPECT_GT(coverage(img.get(), r, false).drawn, 0.15) << name;
            for (const Rect& other : rects) EXPECT_FALSE(overlap(r, other)) << name;
            rects.push_back(r);
        }
    }
}

// Records whose values the game's drawing code and its tests take as given.
TEST(SpriteRecords, KeepTheValuesTheGameDrawsWith) {
    // Copied by value on purpose: the parsed document is a temporary, and a reference into it
    // would dangle after this line.
    json atlas = readJson(kArt / "world_atlas.json")["records"];
    json sheets = readJson(kArt / "penguin_sheets.json")["records"];
    // NAN marks an anchor coordinate that is not compared. The stars, for instance, fix only the v
    // of their anchor.
    struct Fixed {
        const json* table;
        const char* name;
        double c0u, c0v, c3u, c3v, au, av;
    } fixed[] = {
        {&atlas, "flocoTexCoords", 0.5791, 0.6992, 0.6885, 0.75, 0.6396, 0.7266},
        {&atlas, "peixeTexCoords", 0.5791, 0.6260, 0.6885, 0.6992, 0.6436, 0.6621},
        {&atlas, "nuvemTexCoords", 0.6885, 0.6260, 0.9995, 0.7197, 0.8301, 0.6836},
        {&atlas, "relogioUrsoTexCoords", 0.3320, 0.6387, 0.4990, 0.7363, 0.4766, 0.6953},
        {&atlas, "relogioPinguimTexCoords", 0.4990, 0.6387, 0.5547, 0.7363, 0.5293, 0.6953},
        {&atlas, "relogioChegadaTexCoords", 0.5547, 0.6387, 0.5762, 0.7363, 0.5645, 0.6953},
        {&atlas, "estrelaRoxaTexCoords", 0.7148, 0.7275, 0.7383, 0.7490, NAN, 0.7383},
        {&atlas, "estrelaAmarelaTexCoords", 0.8320, 0.7275, 0.8555, 0.7490, NAN, 0.7383},
        {&atlas, "pinguimTexCoordsAnda", 0.3349, 0.8857, 0.4109, 0.9995, 0.3780, 0.9740},
        {&atlas, "geloTexCoords", 0.0586, 0.2642, 0.0605, 0.6245, NAN, NAN},
        {&atlas, "fundoRainbowTexCoords", 0.062, 0.0, 0.9995, 0.625, NAN, NAN},
        {&sheets, "normalAndarBracoabertoTexCoords", 0.5469, 0.2578, 0.8242, 0.4766, 0.1523, 0.1680},
        {&sheets, "normalMergulhoTexCoords", 0.0391, 0.2031, 0.5078, 0.3672, 0.2422, 0.1250},
    };
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.name);
        const json& r = (*f.table)[f.name];
        // The tolerance is a few units in the last place, so a change in the fourth decimal of the
        // JSON already fails and has to be made in this table as well.
        EXPECT_DOUBLE_EQ(r["c0"][0].get<double>(), f.c0u);
        EXPECT_DOUBLE_EQ(r["c0"][1].get<double>(), f.c0v);
        EXPECT_DOUBLE_EQ(r["c3"][0].get<double>(), f.c3u);
        EXPECT_DOUBLE_EQ(r["c3"][1].get<double>(), f.c3v);
        // NAN is unequal even to itself, so isnan is the test to use. It also keeps the anchor
        // from being looked up where the table expects none.
        if (!std::isnan(f.au)) {
            EXPECT_DOUBLE_EQ(r["anchor"][0].get<double>(), f.au);
        }
        if (!std::isnan(f.av)) {
            EXPECT_DOUBLE_EQ(r["anchor"][1].get<double>(), f.av);
        }
    }
}

}  // namespace
