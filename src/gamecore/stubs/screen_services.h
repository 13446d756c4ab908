// Least form of what the game screen and the menus call in a later subsystem, until it lands:
// the multiplayer login choice. It does nothing and is replaced by the real class of its
// subsystem.
#pragma once
#include <string>

namespace platform {
class View;
class ViewController;
}  // namespace platform

namespace gamecore_stubs {

class ChooseLoginTypeViewController {
public:
    static ChooseLoginTypeViewController& sharedInstance() {
        static auto* instance = new ChooseLoginTypeViewController();
        return *instance;
    }
    void addChooseLoginToCurrentView(platform::ViewController* view, platform::ViewController* baseController) {}
};

}  // namespace gamecore_stubs
