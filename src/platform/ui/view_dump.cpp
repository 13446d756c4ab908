// View tree dumps.
#include "platform/ui/view_dump.h"

#include <nlohmann/json.hpp>

#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace platform {

namespace {

// Makes one node and calls itself for the subviews, so the nodes nest as the views do. Values at
// their default (no outlet, tag 0, alpha 1) are left out, and a reader must take a missing key as
// that default. The json object keeps its keys sorted, not in the order they are set here.
nlohmann::json describe(const View& view) {
    nlohmann::json node;
    node["type"] = view.typeName();
    Rect f = view.frame();
    // Becomes an array: [10, 20, 100, 44] is a view 100 wide and 44 high at (10, 20).
    node["frame"] = {f.origin.x, f.origin.y, f.size.width, f.size.height};
    if (!view.outletName.empty()) node["outlet"] = view.outletName;
    if (view.tag) node["tag"] = view.tag;
    node["hidden"] = view.isHidden();
    if (view.alpha() != 1.f) node["alpha"] = view.alpha();
    if (auto* label = dynamic_cast<const Label*>(&view)) node["text"] = label->text();
    if (auto* image = dynamic_cast<const ImageView*>(&view); image && !image->imageName().empty()) node["image"] = image->imageName();
    if (auto* button = dynamic_cast<const Button*>(&view)) {
        node["text"] = button->currentTitle();
        node["enabled"] = button->isEnabled();
    }
    if (auto* toggle = dynamic_cast<const Switch*>(&view)) node["on"] = toggle->isOn();
    if (auto* field = dynamic_cast<const TextField*>(&view)) node["text"] = field->text();
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : view.subviews()) {
        // A button's own title label is described by the button.
        if (auto* button = dynamic_cast<const Button*>(&view); button && child.get() == button->titleLabel()) continue;
        children.push_back(describe(*child));
    }
    // A view with nothing to list gets no "subviews" key at all, rather than an empty array.
    if (!children.empty()) node["subviews"] = std::move(children);
    return node;
}

}  // namespace

std::string dumpViewTree(const View& view, int indent) { return describe(view).dump(indent); }

std::string dumpWindow(const Window& window, int indent) {
    nlohmann::json out;
    // Made before anything is added, so a window without layers still gives [] and not a missing
    // key; the same goes for the alerts.
    out["layers"] = nlohmann::json::array();
    // layers() ends with the alerts' views, so an alert that has a view appears here as a tree and
    // again below by its texts.
    for (View* layer : window.layers()) out["layers"].push_back(describe(*layer));
    out["alerts"] = nlohmann::json::array();
    for (const auto& alert : window.alerts())
        out["alerts"].push_back({{"title", alert->title()}, {"message", alert->message()}, {"buttons", alert->buttonTitles()}});
    return out.dump(indent);
}

}  // namespace platform
