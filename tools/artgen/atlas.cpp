// The world atlases: one image per world (a large one for tablets and retina screens, a
// small one otherwise). The upper part holds the world's sky; the left column the ground
// strips; below lie the shared sprites, each inside its record from world_atlas.json.
#include <algorithm>
#include <cmath>
#include <string>

#include "canvas.h"
#include "images.h"
#include "penguin.h"
#include "scenery.h"
#include "sprites.h"

namespace artgen {
namespace {

constexpr double kRef = 1024.0;  // the atlas is drawn in 1024-pixel units and scaled down

struct Box {
    double x, y, w, h, ax, ay;  // pixels at the reference size; anchor point
};

Box boxOf(const SpriteRecord& r) {
    return {r.u0 * kRef, r.v0 * kRef, (r.u3 - r.u0) * kRef, (r.v3 - r.v0) * kRef, r.au * kRef, r.av * kRef};
}

void clipTo(cairo_t* cr, const Box& b) {
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_clip(cr);
}

void drawAtlasPenguin(cairo_t* cr, const Box& b, Pose pose) {
    cairo_save(cr);
    clipTo(cr, b);
    cairo_translate(cr, b.ax, b.ay);
    const double pxPerUnit = kRef / 3.5;  // the game draws atlas penguins at size 1.75
    cairo_scale(cr, pxPerUnit, pxPerUnit);
    drawPenguin(cr, Outfit::Normal, pose);
    cairo_restore(cr);
}

void drawSharedSprites(cairo_t* cr, const AtlasLayout& L) {
    {  // fish, centred on its anchor
        Box b = boxOf(L.at("peixeTexCoords"));
        double len = 2 * std::min(b.ax - b.x, b.x + b.w - b.ax) * 0.94;
        cairo_save(cr);
        clipTo(cr, b);
        drawFish(cr, b.ax, b.ay, len);
        cairo_restore(cr);
    }
    {
        Box b = boxOf(L.at("flocoTexCoords"));
        double r = std::min({b.ax - b.x, b.x + b.w - b.ax, b.ay - b.y, b.y + b.h - b.ay}) * 0.9;
        cairo_save(cr);
        clipTo(cr, b);
        drawFlake(cr, b.ax, b.ay, r);
        cairo_restore(cr);
    }
    {
        Box b = boxOf(L.at("nuvemTexCoords"));
        cairo_save(cr);
        clipTo(cr, b);
        drawCloud(cr, b.x + 4, b.y + 3, b.w - 8, b.h - 6);
        cairo_restore(cr);
    }
    {
        Box b = boxOf(L.at("relogioUrsoTexCoords"));
        cairo_save(cr);
        clipTo(cr, b);
        drawRunningBear(cr, b.x + 3, b.y + 10, b.w - 6, b.h - 16);
        cairo_restore(cr);
    }
    {  // the penguin's progress icon: the classic penguin, small
        Box b = boxOf(L.at("relogioPinguimTexCoords"));
        cairo_save(cr);
        clipTo(cr, b);
        cairo_translate(cr, b.ax, b.ay);
        double s = (b.h * 0.78) / 0.36;
        cairo_scale(cr, s, s);
        drawPenguin(cr, Outfit::Normal, Pose::WalkOpen);
        cairo_restore(cr);
    }
    {
        Box b = boxOf(L.at("relogioChegadaTexCoords"));
        cairo_save(cr);
        clipTo(cr, b);
        drawFinishFlag(cr, b.x + 1, b.y + 4, b.w - 2, b.h - 8);
        cairo_restore(cr);
    }
    struct S { const char* name; std::uint32_t color; } stars[] = {
        {"estrelaRoxaTexCoords", 0xa64dff}, {"estrelaAzulTexCoords", 0x3d8bff},
        {"estrelaVermelhaTexCoords", 0xff3b3b}, {"estrelaVerdeTexCoords", 0x3ddc5a},
        {"estrelaLaranjaTexCoords", 0xff9a1f}, {"estrelaAmarelaTexCoords", 0xffdd1f}};
    for (const S& s : stars) {
        Box b = boxOf(L.at(s.name));
        cairo_save(cr);
        clipTo(cr, b);
        drawStar(cr, b.ax, b.ay, std::min(b.w, b.h) * 0.5, hex(s.color));
        cairo_restore(cr);
    }
    drawAtlasPenguin(cr, boxOf(L.at("pinguimTexCoordsAnda")), Pose::WalkClosed);
    drawAtlasPenguin(cr, boxOf(L.at("pinguimTexCoordsAndaAsa")), Pose::WalkOpen);
    drawAtlasPenguin(cr, boxOf(L.at("pinguimTexCoordsVoa")), Pose::Dive);
    drawAtlasPenguin(cr, boxOf(L.at("pinguimTexCoordsVoaAsa1")), Pose::FlyOpen);
    drawAtlasPenguin(cr, boxOf(L.at("pinguimTexCoordsVoaAsa2")), Pose::FlyClosed);
}

void drawAtlas(cairo_t* cr, const AtlasLayout& L, Theme theme, int size) {
    // The sky and the ground column meet at a pixel edge: a pixel belongs to the sky when its
    // centre lies right of the sky's first u, so linear filtering of either never reaches
    // into a transparent gap.
    const SpriteRecord& bg = L.at("fundoGeloTexCoords");  // every background record is alike
    const double split = std::ceil(bg.u0 * size - 0.5) * kRef / size;
    cairo_save(cr);
    cairo_translate(cr, split, 0);
    drawScenery(cr, theme, kRef - split, bg.v3 * kRef);
    cairo_restore(cr);
    // Ground strips: contiguous bands around each record, from u = 0 to the sky.
    const char* grounds[] = {"dunaTexCoords", "morroTexCoords", "rainbowTexCoords", "oceanTexCoords", "geloTexCoords"};
    double left = 0;
    for (int i = 0; i < 5; ++i) {
        const SpriteRecord& r = L.at(grounds[i]);
        double right = split;
        if (i + 1 < 5) {
            const SpriteRecord& n = L.at(grounds[i + 1]);
            right = (r.u3 + n.u0) / 2 * kRef;
        }
        drawGroundStrip(cr, groundOfRecord(grounds[i]), left, right - left, 0.25 * kRef, r.v0 * kRef, bg.v3 * kRef);
        left = right;
    }
    drawSharedSprites(cr, L);
}

}  // namespace

void generateAtlases(const std::filesystem::path& out, const AtlasLayout& L) {
    for (const AtlasWorld& w : L.worlds) {
        for (int size : {L.largeSize, L.smallSize}) {
            Canvas c(size, size);
            cairo_scale(c.cr(), size / kRef, size / kRef);
            drawAtlas(c.cr(), L, themeNamed(w.theme), size);
            c.save(out / (size == L.largeSize ? w.large : w.small));
        }
    }
}

}  // namespace artgen
