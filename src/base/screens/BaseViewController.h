// BaseViewController: the base of the pop-up screens (the product offer pop-up; the daily-bonus
// screen uses its view adjustment). Its layout file is named after the screen class like a full
// screen's; its view is stretched to the whole screen on four-inch phones. Pop-ups keep the
// portrait orientation of the window they are added to.
// Depends on: platform ui, base (Utils).
#pragma once
#include <string>

#include "platform/ui/view_controller.h"

class BaseViewController : public platform::ViewController {
public:
    // initWithClassName: the screen's class name names its layout file.
    explicit BaseViewController(std::string className);

    void viewDidLoad() override;

    // Portrait only: orientations 1 and 2.
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 1 || orientation == 2; }

    // On a four-inch phone the view moves to the origin, at least as tall as the screen:
    // a shorter view takes the screen's width and height.
    static void adjustView(platform::View* view);
};
