/*
 * Lets touches fall through a container: hitTest runs the ordinary search and drops the result
 * when it is the container itself.
 */
#include "Multiplayer/screens/MyViewToPassTouches.h"

#include <memory>

#include "platform/ui/layout_loader.h"

platform::View* MyViewToPassTouches::hitTest(platform::Point local) {
    View* hit = View::hitTest(local);
    return hit == this ? nullptr : hit;
}

void MyViewToPassTouches::registerLayoutType() {
    // The static's initialiser runs on the first call alone, so each pop-up constructor may call
    // this.
    static const bool registered = [] {
        platform::registerLayoutViewType("MyViewToPassTouches", [] { return std::make_shared<MyViewToPassTouches>(); });
        return true;
    }();
    (void)registered;
}
