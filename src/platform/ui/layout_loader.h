// Layout files: a screen's views described in JSON (assets/ui/<ScreenClass>.json).
//
//   { "view":    { "type": "View", "frame": [0, 0, 480, 320], "subviews": [ ... ] },
//     "objects": [ { "type": "View", "outlet": "helpView", ... } ] }      (optional)
//
// Each view: "type" (View, Label, ImageView, Button, Switch, ScrollView, TableView, TextField,
// ActivityIndicator, or a type registered with registerLayoutViewType), "frame" [x, y, w, h],
// "tag", "hidden", "alpha", "backgroundColor" ("#RRGGBB", "#RRGGBBAA", "clear", "white",
// "black"), "userInteraction", "clipsToBounds", "outlet", "subviews", "attributes" (name ->
// text, handed to View::setLayoutAttribute).
//   Label: "text", "font" {"name", "size"}, "textColor", "alignment" (left|center|right),
//          "lines", "outlineColor", "outlineWidth", "outlineOffset" [dx, dy].
//   ImageView: "image".   Button: "title", "titleColor", "font", "image", "backgroundImage",
//          per state: "highlighted"/"selected"/"disabled": {"title", "titleColor", "image",
//          "backgroundImage"}; "enabled", "selected".
//   Switch: "on".   ScrollView/TableView: "contentSize" [w, h], "pagingEnabled", "scrollEnabled",
//          "rowHeight".   TextField: "text", "placeholder", "font", "textColor", "alignment".
//   ActivityIndicator: "animating", "color", "hidesWhenStopped".
//   Controls: "action": "name" (Button: touch up inside, Switch: value changed, TextField:
//          return key) or "actions": [{"event": "touchDown", "action": "name"}, ...].
// Unknown outlets, actions, types and attributes are a log line each, never a failure.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/view.h"

namespace platform {

// Who receives the outlets and actions of a layout (a screen).
class LayoutOwner {
public:
    virtual ~LayoutOwner() = default;
    // Binds the outlet `name` to `view`; false when the owner has no such outlet.
    virtual bool bindOutlet(const std::string& name, const std::shared_ptr<View>& view) = 0;
    // The action named `name`; an empty function when there is none.
    virtual Control::Action actionNamed(const std::string& name) = 0;
    // Names the layout for log lines.
    virtual std::string layoutOwnerName() const { return "layout"; }
};

struct Layout {
    std::shared_ptr<View> view;                   // the screen's view
    std::vector<std::shared_ptr<View>> objects;   // further top-level views (not on screen yet)
};

// Parses layout text; nothing (and a log line) when it is not a layout. `owner` may be null.
std::optional<Layout> parseLayout(std::string_view text, LayoutOwner* owner, const std::string& sourceName = "layout");
std::optional<Layout> loadLayoutFile(const std::filesystem::path& file, LayoutOwner* owner);

// A colour as layouts write it ("#RRGGBB", "#RRGGBBAA", "clear", "white", "black"); nothing
// for any other text. For views that read colours from their "attributes".
std::optional<Color> colorFromLayoutText(const std::string& text);

// Makes views of type `typeName` with `make` (a subclass of one of the built-in views, whose
// properties then apply to it). Later registrations of a name replace earlier ones.
void registerLayoutViewType(const std::string& typeName, std::function<std::shared_ptr<View>()> make);

}  // namespace platform
