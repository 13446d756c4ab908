/*
 * Works on X windows from outside the program that owns them: finds and measures them, copies
 * their pixels, sends them input and closes them. Each free function opens a connection for its
 * call and, when no display opens, returns zero, empty or false, or does nothing.
 * WindowManagerStandIn keeps its connection instead, because its check window lives only that
 * long. Some readers swap Xlib's error handler, which the whole process shares, so they must not
 * overlap on different threads.
 */
#include "x11_clients.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace shelltest {

namespace {
// One connection for one call.
class Client {
public:
    Client() : display_(XOpenDisplay(nullptr)) {}
    ~Client() {
        if (display_) XCloseDisplay(display_);
    }
    ::Display* operator*() const { return display_; }

private:
    ::Display* display_;
};
}  // namespace

struct WindowManagerStandIn::Connection {
    ::Display* display = nullptr;
};

WindowManagerStandIn::WindowManagerStandIn() : connection_(std::make_unique<Connection>()) {
    ::Display* d = connection_->display = XOpenDisplay(nullptr);
    if (!d) return;
    const ::Window root = DefaultRootWindow(d);
    // Never mapped, so nothing shows on screen; the server destroys it when this connection
    // closes.
    const ::Window check = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom name = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // Both properties hold the check window's id, so a client can follow the root's id and see
    // whether that window still names itself. Format 32 takes an array of longs, which a Window's
    // id already fits.
    for (::Window on : {root, check})
        XChangeProperty(d, on, name, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
    XSync(d, False);
}

// The root's property outlives the connection that set it, so a fresh one is opened after quit()
// to delete it.
WindowManagerStandIn::~WindowManagerStandIn() {
    quit();
    Client c;
    if (!*c) return;
    XDeleteProperty(*c, DefaultRootWindow(*c), XInternAtom(*c, "_NET_SUPPORTING_WM_CHECK", False));
    XSync(*c, False);
}

bool WindowManagerStandIn::running() const { return connection_->display != nullptr; }

// Clearing the pointer lets the destructor call this again after an explicit quit() without
// closing twice.
void WindowManagerStandIn::quit() {
    if (connection_->display) XCloseDisplay(connection_->display);
    connection_->display = nullptr;
}

unsigned long windowOfProcess(int pid) {
    Client c;
    if (!*c) return 0;
    const Atom pidName = XInternAtom(*c, "_NET_WM_PID", False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Lists only the root's direct children, lowest in the stack first, so the lowest match wins.
    if (!XQueryTree(*c, DefaultRootWindow(*c), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes attributes;
        // Success alone is not enough: a window without the property answers Success too, with no
        // items. A format 32 value arrives as a C long even where that has 64 bits, hence the
        // cast.
        if (XGetWindowProperty(*c, children[i], pidName, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
                Success &&
            data != nullptr && items == 1 && *reinterpret_cast<long*>(data) == pid &&
            XGetWindowAttributes(*c, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::pair<int, int> windowSize(unsigned long window) {
    Client c;
    if (!*c) return {0, 0};
    // A window that is gone answers with an error: quietly none.
    XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    XWindowAttributes attributes;
    const bool there = XGetWindowAttributes(*c, window, &attributes) != 0;
    // Collects errors still on their way while the quiet handler is in place; restoring first
    // would hand them to the previous one.
    XSync(*c, False);
    XSetErrorHandler(previous);
    return there ? std::pair{attributes.width, attributes.height} : std::pair{0, 0};
}

std::pair<int, int> displaySize() {
    Client c;
    if (!*c) return {0, 0};
    return {DisplayWidth(*c, DefaultScreen(*c)), DisplayHeight(*c, DefaultScreen(*c))};
}

std::string pictureOf(unsigned long window) {
    Client c;
    if (!*c) return {};
    XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    std::string pixels;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(*c, window, &attributes) != 0) {
        XImage* image = XGetImage(*c, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (image != nullptr) {
            // Rows may be padded, so the length comes from bytes_per_line: 400 bytes a row and 50
            // rows make 20000. Passing it keeps zero bytes in the string.
            pixels.assign(image->data, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height));
            XDestroyImage(image);
        }
    }
    XSync(*c, False);
    XSetErrorHandler(previous);
    return pixels;
}

void pressF11(unsigned long window) {
    Client c;
    if (!*c) return;
    for (int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = *c;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(*c);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(*c, XK_F11);
        // With True, an event nobody selected on the window goes to the nearest ancestor where
        // someone did.
        XSendEvent(*c, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XSync(*c, False);
}

void destroyWindow(unsigned long window) {
    Client c;
    if (!*c) return;
    XDestroyWindow(*c, window);
    XSync(*c, False);
}

void killClientOf(unsigned long window) {
    Client c;
    if (!*c) return;
    XKillClient(*c, window);
    XSync(*c, False);
}

bool managedByWindowManager(unsigned long window) {
    Client c;
    if (!*c) return false;
    XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The property only has to exist; its value is not looked at. A missing one answers Success
    // with type None, so both tests are needed.
    const bool managed = XGetWindowProperty(*c, window, XInternAtom(*c, "WM_STATE", False), 0, 2, False,
                                            AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
                         type != None;
    if (data != nullptr) XFree(data);
    XSync(*c, False);
    XSetErrorHandler(previous);
    return managed;
}

bool windowManagerTakesWindowsIn() {
    Client c;
    if (!*c) return false;
    const ::Window probe = XCreateSimpleWindow(*c, DefaultRootWindow(*c), 0, 0, 16, 16, 0, 0, 0);
    XMapWindow(*c, probe);
    // The check below uses another connection, and the server promises no order between two: the
    // probe must be there first.
    XSync(*c, False);
    bool taken = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Checks before reading the clock, so the probe is tested at least once; with no manager
    // running, WM_STATE never comes and the loop gives up after about five seconds.
    while (!(taken = managedByWindowManager(probe)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    XDestroyWindow(*c, probe);
    XSync(*c, False);
    return taken;
}

void closeThroughWindowManager(unsigned long window) {
    Client c;
    if (!*c) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(*c, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // asked for by the user, from a pager or a task bar
    // Goes to the root, where the masks pick out the window manager; the event's window field says
    // which window to close.
    XSendEvent(*c, DefaultRootWindow(*c), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(*c, False);
}

}  // namespace shelltest
