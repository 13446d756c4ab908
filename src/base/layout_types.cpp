/*
 * Connects view type names used in layouts to factories that build the matching view objects.
 * Screen constructors call it, so the names are known before those screens load their views.
 */
#include "base/layout_types.h"

#include "base/LMButton.h"
#include "base/LMLabel.h"
#include "base/MyScrollView.h"
#include "platform/ui/layout_loader.h"

void registerShellLayoutTypes() {
    // The static's initialiser runs once, even with concurrent first calls; later calls skip the
    // registrations. The returned true exists only to initialise it.
    static const bool registered = [] {
        platform::registerLayoutViewType("LMLabel", [] { return std::make_shared<LMLabel>(); });
        platform::registerLayoutViewType("LMButton", [] { return std::make_shared<LMButton>(); });
        platform::registerLayoutViewType("MyScrollView", [] { return std::make_shared<MyScrollView>(); });
        platform::registerLayoutViewType("MyClickableView", [] { return std::make_shared<MyClickableView>(); });
        platform::registerLayoutViewType("MyClickableViewParent", [] { return std::make_shared<MyClickableViewParent>(); });
        return true;
    }();
    (void)registered;
}
