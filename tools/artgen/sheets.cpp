// The outfit sprite sheets: one image per outfit with its five poses, each drawn inside its
// record from penguin_sheets.json.
#include "canvas.h"
#include "images.h"
#include "penguin.h"

namespace artgen {

void generateSheets(const std::filesystem::path& out, const SheetLayout& L) {
    // The game draws a sheet record 0.875 units per unit of u and 1.75 per unit of v; a sheet
    // twice as tall as it is wide keeps the pixels square.
    const double pxPerUnitX = L.width / 0.875, pxPerUnitY = L.height / 1.75;
    const Pose poses[5] = {Pose::WalkOpen, Pose::WalkClosed, Pose::FlyOpen, Pose::FlyClosed, Pose::Dive};
    for (const SheetOutfit& o : L.outfits) {
        Canvas c(L.width, L.height);
        for (int i = 0; i < 5; ++i) {
            const SpriteRecord& r = L.pose(o.word, kPoseSuffixes[i]);
            cairo_t* cr = c.cr();
            cairo_save(cr);
            double x = r.u0 * L.width, y = r.v0 * L.height;
            cairo_rectangle(cr, x, y, (r.u3 - r.u0) * L.width, (r.v3 - r.v0) * L.height);
            cairo_clip(cr);
            cairo_translate(cr, x + r.au * L.width, y + r.av * L.height);
            cairo_scale(cr, pxPerUnitX, pxPerUnitY);
            drawPenguin(cr, static_cast<Outfit>(o.type), poses[i]);
            cairo_restore(cr);
        }
        c.save(out / o.image);
    }
}

}  // namespace artgen
