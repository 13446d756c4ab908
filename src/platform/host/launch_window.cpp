#include "platform/host/launch_window.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>

#include "platform/core/log.h"
#include "platform/gfx/gl_context.h"
#include "platform/host/device_screen.h"
#include "platform/host/x_errors.h"

namespace platform {
namespace {

// Writes `image` into `surface` of the same size when the surface holds 8-bit channels in 32-bit
// pixels (what desktops give), in one pass; false for any other surface. The image's pixels are
// premultiplied: copied as they are, they are the picture over black, as the game's window
// draws it.
bool copyInto(const Image& image, SDL_Surface* surface) {
    const SDL_PixelFormat* f = surface->format;
    if (surface->w != image.width || surface->h != image.height || f->BytesPerPixel != 4 || f->Rloss || f->Gloss ||
        f->Bloss)
        return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    for (int y = 0; y < image.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
        const std::uint8_t* from = image.pixel(0, y);
        for (int x = 0; x < image.width; ++x, from += 4) {
            const std::uint32_t pixel = (std::uint32_t{from[0]} << f->Rshift) | (std::uint32_t{from[1]} << f->Gshift) |
                                        (std::uint32_t{from[2]} << f->Bshift) | f->Amask;
            std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// Any other surface or size: SDL converts and scales.
bool blitInto(const Image& image, SDL_Surface* surface) {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.pixels.data()), image.width,
                                                              image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!picture) return false;
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    const bool drawn = SDL_BlitScaled(picture, nullptr, surface, nullptr) == 0;
    SDL_FreeSurface(picture);
    return drawn;
}

}  // namespace

std::unique_ptr<LaunchWindow> LaunchWindow::show(const std::string& title, const Image& image,
                                                 const ScreenMetrics& metrics) {
    if (image.empty() || !startWindowVideo()) return nullptr;
    // SDL writes the window's pixels straight to the desktop: a window surface would otherwise be
    // drawn through a GL renderer, loading the driver this window is here to go without.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          pixelWidthOf(metrics), pixelHeightOf(metrics), SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        logf("Cannot open the launch window: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<LaunchWindow> result(new LaunchWindow(window));
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || !(copyInto(image, surface) || blitInto(image, surface)) || SDL_UpdateWindowSurface(window) != 0)
        logf("Cannot show the launch image: %s", SDL_GetError());  // the window still stands where the game's opens
    return result;
}

LaunchWindow::~LaunchWindow() {
    // One destroyed by another program is left to SDL as it is: destroying it again would wait for
    // ever for it to be unmapped.
    auto* window = static_cast<SDL_Window*>(window_);
    if (!xWindowGone(window)) SDL_DestroyWindow(window);
}

unsigned LaunchWindow::windowId() const { return SDL_GetWindowID(static_cast<SDL_Window*>(window_)); }

}  // namespace platform
