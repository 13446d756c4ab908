#include "platform/host/desktop_window_manager.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace platform {

bool desktopHasWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    // The window the property of `of` names, if any.
    const auto named = [&](::Window of) -> std::optional<::Window> {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<::Window> found;
        if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
                Success &&
            type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
            found = *reinterpret_cast<::Window*>(data);
        if (data != nullptr) XFree(data);
        return found;
    };
    // The root names a window that names itself: a manager that has gone leaves a property naming
    // a window that no longer carries it.
    const std::optional<::Window> manager = named(DefaultRootWindow(display));
    return manager && named(*manager) == manager;
}

}  // namespace platform
