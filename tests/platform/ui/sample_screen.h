// The screen of the sample layout (assets/ui/SampleScreen.json), as a game screen would bind it.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace uitest {

// Ties named views of a layout to typed pointers and named actions to lambdas, all registered in
// the constructor. The handlers here append a string to calls, so a test can read back which
// actions ran and in what order. The pointers start null and nothing in this class assigns them,
// so use them only once the outlets are bound.
class SampleScreen : public platform::ViewController {
public:
    SampleScreen() : ViewController("SampleScreen") {
        outlet("titleLabel", &titleLabel);
        outlet("swatchImage", &swatchImage);
        outlet("playButton", &playButton);
        outlet("musicSwitch", &musicSwitch);
        outlet("worldScroll", &worldScroll);
        outlet("worldButton", &worldButton);
        outlet("friendsTable", &friendsTable);
        outlet("spinner", &spinner);
        outlet("helpView", &helpView);
        // Going through the virtual play() at call time lets a subclass's override run, though the
        // registration happens in this base constructor.
        action("play", [this] { play(); });
        // Reads the switch when the action runs, so musicSwitch must be bound by then.
        action("musicChanged", [this] { calls.push_back(musicSwitch->isOn() ? "musicChanged on" : "musicChanged off"); });
        action("goWorld", [this] { calls.push_back("goWorld"); });
    }

    // Overridden by tests that want more from the play button.
    virtual void play() { calls.push_back("play"); }

    platform::Label* titleLabel = nullptr;
    platform::ImageView* swatchImage = nullptr;
    platform::Button* playButton = nullptr;
    platform::Switch* musicSwitch = nullptr;
    platform::ScrollView* worldScroll = nullptr;
    platform::Button* worldButton = nullptr;
    platform::TableView* friendsTable = nullptr;
    platform::ActivityIndicator* spinner = nullptr;
    platform::View* helpView = nullptr;
    std::vector<std::string> calls;
};

}  // namespace uitest
