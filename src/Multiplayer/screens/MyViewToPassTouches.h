// MyViewToPassTouches: a container view for layouts whose empty area must not catch touches.
// A touch on one of its subviews goes to that subview as usual; a touch on the container itself
// goes on to whatever lies beneath it. It draws like a plain view. Layouts name it by its type,
// "MyViewToPassTouches".
// Main thread only.
// Depends on: platform ui.
#pragma once

#include "platform/ui/view.h"

class MyViewToPassTouches : public platform::View {
public:
    using View::View;
    const char* typeName() const override { return "MyViewToPassTouches"; }

    // The hit subview, or nothing where only the container itself is hit.
    View* hitTest(platform::Point local) override;

    // Lets layouts make it by its type name (once; later calls do nothing).
    static void registerLayoutType();
};
