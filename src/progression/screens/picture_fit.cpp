/*
 * Reads a picture's pixel size from the first 24 bytes of its PNG file, without decoding the
 * image, and uses the proportions to refit a view. tamanhoDaFigura finds the file in the main
 * bundle and gives nothing when a step fails; mostraFiguraAjustada sets the picture first and
 * touches the frame only once a size is known.
 */
#include "progression/screens/picture_fit.h"

#include <fstream>

#include "platform/core/bundle.h"
#include "platform/ui/image_view.h"

std::optional<platform::Size> tamanhoDaFigura(const std::string& name) {
    std::string base = name, tipo = "png";
    // "shop_super.png" becomes "shop_super", since the lookup takes the type apart from the name.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    const auto caminho = platform::Bundle::main().pathForResource(base, tipo);
    if (!caminho) return std::nullopt;
    std::ifstream f(*caminho, std::ios::binary);
    unsigned char h[24] = {};
    if (!f.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    // The signature, then the IHDR chunk: width and height, big-endian.
    if (h[0] != 0x89 || h[1] != 'P' || h[12] != 'I' || h[13] != 'H') return std::nullopt;
    auto be = [&](int i) { return (h[i] << 24) | (h[i + 1] << 16) | (h[i + 2] << 8) | h[i + 3]; };
    const int w = be(16), a = be(20);
    // A zero height would make mostraFiguraAjustada divide by zero.
    if (w <= 0 || a <= 0) return std::nullopt;
    return platform::Size{static_cast<float>(w), static_cast<float>(a)};
}

void mostraFiguraAjustada(platform::ImageView* view, const std::string& name) {
    if (view == nullptr) return;
    view->setImageName(name);
    const auto tamanho = tamanhoDaFigura(name);
    if (!tamanho) return;
    platform::Rect f = view->frame();
    // Taken before the width changes, as midX depends on it. A 300 x 400 picture in a view 200
    // high gets width 300 * 200 / 400 = 150, so the left edge goes 75 left of this centre.
    const float centro = f.midX();
    f.size.width = tamanho->width * f.size.height / tamanho->height;
    f.origin.x = centro - f.size.width / 2;
    view->setFrame(f);
}
