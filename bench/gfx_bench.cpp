// Texture upload speed for a 1024x1024 RGBA PNG, the size of a world atlas, on the headless
// GL ES context (Mesa's software renderer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"

namespace {

// Smooth gradients with soft-edged translucent blobs and a little noise: compresses like
// painted art rather than like a flat colour.
platform::Image makeArt(int side) {
    platform::Image image;
    image.width = side;
    image.height = side;
    image.pixels.resize(static_cast<size_t>(side) * side * 4);
    // The seed is fixed and unsigned overflow wraps, so each run draws the same pixels and the
    // benchmarks decode the same PNG.
    unsigned seed = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 7);
            const double d = std::hypot(x % 128 - 64.0, y % 128 - 64.0);
            // Blobs repeat on a 128-pixel grid, each centred on its tile. Alpha is 255 up to 40
            // pixels from the centre, falls to 0 at 60 and stays 0 beyond: at d = 50 it is 255 *
            // 10 / 20 = 127.
            const int a = d > 60 ? 0 : d > 40 ? static_cast<int>(255 * (60 - d) / 20) : 255;
            // The mask keeps red in a byte once noise is added: at x = 1023 the gradient gives
            // 254, and with noise 7 the sum 261 wraps to 5.
            const int r = (x * 255 / side + noise) & 255, g = (y * 255 / side) & 255, b = ((x + y) / 8) & 255;
            std::uint8_t* p = image.pixel(x, y);
            // Colours are stored premultiplied, so none exceeds its alpha and a fully transparent
            // pixel is four zeros.
            p[0] = static_cast<std::uint8_t>(r * a / 255);
            p[1] = static_cast<std::uint8_t>(g * a / 255);
            p[2] = static_cast<std::uint8_t>(b * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

// Members are built in declaration order before the constructor body runs, so the context exists
// by the time a texture name is asked for.
struct Fixture {
    std::unique_ptr<platform::GlContext> context = platform::createHeadlessContext(16, 16);
    std::string png = platform::encodePng(makeArt(1024));
    GLuint texture = 0;
    Fixture() {
        if (!context) std::abort();
        glGenTextures(1, &texture);
    }
};

// Built on the first call and never deleted, so the art is encoded once and the benchmarks share
// one context and one texture name.
Fixture& fixture() {
    static Fixture* f = new Fixture();
    return *f;
}

void BM_DecodePng1024(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        platform::Image image = platform::decodePng(f.png);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    // Counts the 4 MiB of decoded pixels per iteration, not the compressed size of the PNG.
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodePng1024)->Unit(benchmark::kMillisecond);

void BM_DecodeAndUploadPng1024(benchmark::State& state) {
    Fixture& f = fixture();
    f.context->makeCurrent();
    for (auto _ : state) {
        platform::Image image = platform::decodePng(f.png);
        platform::uploadTexture(image, f.texture);
        // GL may queue the upload and return early; waiting here keeps the whole transfer inside
        // the iteration that asked for it.
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_DecodeAndUploadPng1024)->Unit(benchmark::kMillisecond);

void BM_UploadTexture1024(benchmark::State& state) {
    Fixture& f = fixture();
    f.context->makeCurrent();
    // Decoded once ahead of the loop, so only the upload is timed.
    const platform::Image image = platform::decodePng(f.png);
    for (auto _ : state) {
        platform::uploadTexture(image, f.texture);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_UploadTexture1024)->Unit(benchmark::kMillisecond);

}  // namespace
