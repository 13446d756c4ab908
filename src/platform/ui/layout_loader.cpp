// Layout files: JSON to view trees, with outlets and actions bound to their owner.
#include "platform/ui/layout_loader.h"

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"

namespace platform {

using nlohmann::json;

namespace {

using Factory = std::function<std::shared_ptr<View>()>;

// Maps the "type" of a layout entry to a function making that view. The table is made at first use
// and never freed, so other files can register types during static initialisation and it outlives
// their static objects.
std::map<std::string, Factory>& factories() {
    static auto* table = new std::map<std::string, Factory>{
        {"View", [] { return std::make_shared<View>(); }},
        {"Label", [] { return std::make_shared<Label>(); }},
        {"ImageView", [] { return std::make_shared<ImageView>(); }},
        {"Button", [] { return std::make_shared<Button>(); }},
        {"Switch", [] { return std::make_shared<Switch>(); }},
        {"ScrollView", [] { return std::make_shared<ScrollView>(); }},
        {"TableView", [] { return std::make_shared<TableView>(); }},
        {"TextField", [] { return std::make_shared<TextField>(); }},
        {"ActivityIndicator", [] { return std::make_shared<ActivityIndicator>(); }},
    };
    return *table;
}

// Builds views from one layout, collecting the log context and the bindings to make.
class Builder {
public:
    Builder(LayoutOwner* owner, std::string source) : owner_(owner), source_(std::move(source)) {}

    // Makes the view, applies the keys common to all views, then those of its kind, then its
    // children, attributes and outlet. Faults reported through complain() do not stop the build; a
    // JSON value of the wrong type throws and parseLayout() gives up the layout.
    std::shared_ptr<View> build(const json& node) {
        if (!node.is_object()) {
            complain("a view entry is not an object");
            // A plain view stands in so that the caller always has something to add. It is not put
            // in built_, so it gets no awakeFromLayout().
            return std::make_shared<View>();
        }
        std::string type = node.value("type", "View");
        auto factory = factories().find(type);
        std::shared_ptr<View> view;
        if (factory == factories().end()) {
            complain("unknown view type " + type + ", made a plain view");
            view = std::make_shared<View>();
        } else {
            view = factory->second();
        }
        // Comes first so that the steps for each kind can override it, as applySpinner() does with
        // "hidden".
        applyView(*view, node);
        // The casts test the real class rather than the "type" text, so a registered subclass of
        // Label or Button also gets the keys of its base class. Several of them may apply to one
        // view.
        if (auto* label = dynamic_cast<Label*>(view.get())) applyLabel(*label, node);
        if (auto* image = dynamic_cast<ImageView*>(view.get())) image->setImageName(node.value("image", ""));
        if (auto* button = dynamic_cast<Button*>(view.get())) applyButton(*button, node);
        if (auto* toggle = dynamic_cast<Switch*>(view.get())) toggle->setOn(node.value("on", false));
        if (auto* scroll = dynamic_cast<ScrollView*>(view.get())) applyScroll(*scroll, node);
        if (auto* field = dynamic_cast<TextField*>(view.get())) applyField(*field, node);
        if (auto* spinner = dynamic_cast<ActivityIndicator*>(view.get())) applySpinner(*spinner, node);
        // Actions are bound after the values above are set, so those setters run before the
        // layout's handlers are attached.
        if (auto* control = dynamic_cast<Control*>(view.get())) applyActions(*control, node);

        if (auto subviews = node.find("subviews"); subviews != node.end() && subviews->is_array())
            for (const auto& child : *subviews) view->addSubview(build(child));
        if (auto attributes = node.find("attributes"); attributes != node.end() && attributes->is_object())
            for (const auto& [name, value] : attributes->items())
                if (!view->setLayoutAttribute(name, value.is_string() ? value.get<std::string>() : value.dump()))
                    complain("view " + type + " has no attribute " + name);
        // Only noted here; finish() does the binding once the tree is complete.
        if (std::string outlet = node.value("outlet", ""); !outlet.empty()) {
            view->outletName = outlet;
            outlets_.emplace_back(outlet, view);
        }
        // Added after the children have been built, which gives finish() its innermost-first
        // order.
        built_.push_back(view);
        return view;
    }

    // Binds outlets once the whole tree exists, then wakes every view, innermost first.
    void finish() {
        // All outlets are bound before the first view wakes, so code in awakeFromLayout() can rely
        // on the owner's outlets. An unknown outlet is logged and the rest still bind; without an
        // owner nothing is bound or logged.
        for (auto& [name, view] : outlets_)
            if (owner_ && !owner_->bindOutlet(name, view)) complain("no outlet " + name);
        for (auto& view : built_) view->awakeFromLayout();
    }

private:
    // Logs the fault under the layout's name and lets the caller go on with a default.
    void complain(const std::string& what) { logf("%s: %s", source_.c_str(), what.c_str()); }

    // A missing key quietly gives the fallback and a wrong shape is logged as well. An element
    // that is not a number throws and ends the whole layout.
    Rect rect(const json& node, const char* key, Rect fallback = {}) {
        auto it = node.find(key);
        if (it == node.end()) return fallback;
        if (!it->is_array() || it->size() != 4) {
            complain(std::string(key) + " is not [x, y, width, height]");
            return fallback;
        }
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
    }

    // Returns nothing both for a missing key and for a bad value, logging only the latter; callers
    // then leave the view's own colour as it is.
    std::optional<Color> color(const json& node, const char* key) {
        auto it = node.find(key);
        if (it == node.end()) return std::nullopt;
        if (it->is_string())
            if (auto c = colorFromLayoutText(it->get<std::string>())) return c;
        complain(std::string(key) + " is not a colour");
        return std::nullopt;
    }

    void font(const json& node, TextStyle& style) {
        auto it = node.find("font");
        if (it == node.end()) return;
        if (!it->is_object()) {
            complain("font is not {\"name\", \"size\"}");
            return;
        }
        // Each part falls back to the current style, so a layout can change the size alone and
        // keep the font name.
        style.fontName = it->value("name", style.fontName);
        style.fontSize = it->value("size", style.fontSize);
    }

    TextAlignment alignment(const json& node, TextAlignment fallback) {
        std::string text = node.value("alignment", "");
        // A missing alignment is normal and keeps the fallback without a log line; an unknown word
        // keeps it too but is logged.
        if (text.empty()) return fallback;
        if (text == "left") return TextAlignment::Left;
        if (text == "center") return TextAlignment::Center;
        if (text == "right") return TextAlignment::Right;
        complain("unknown alignment " + text);
        return fallback;
    }

    void applyView(View& view, const json& node) {
        // Without a "frame" the view keeps the frame its factory gave it.
        view.setFrame(rect(node, "frame", view.frame()));
        view.tag = node.value("tag", 0);
        view.setHidden(node.value("hidden", false));
        view.setAlpha(node.value("alpha", 1.0f));
        if (auto c = color(node, "backgroundColor")) view.setBackgroundColor(*c);
        // The view's own setting is the default, so labels and images keep interaction off unless
        // the layout turns it on.
        view.userInteractionEnabled = node.value("userInteraction", view.userInteractionEnabled);
        view.clipsToBounds = node.value("clipsToBounds", view.clipsToBounds);
    }

    void applyLabel(Label& label, const json& node) {
        label.setText(node.value("text", ""));
        font(node, label.style);
        if (auto c = color(node, "textColor")) label.setTextColor(*c);
        label.setAlignment(alignment(node, label.style.alignment));
        label.setNumberOfLines(node.value("lines", label.style.numberOfLines));
        // The outline hangs on its colour: "outlineWidth" or "outlineOffset" without a valid
        // "outlineColor" has no effect.
        if (auto c = color(node, "outlineColor")) {
            Point offset;
            if (auto it = node.find("outlineOffset"); it != node.end() && it->is_array() && it->size() == 2)
                offset = {(*it)[0].get<float>(), (*it)[1].get<float>()};
            label.setOutline(*c, node.value("outlineWidth", 1.5f), offset);
        }
    }

    // Sets only the keys that are present, so a state's entry can change the title colour alone.
    // An empty "title" that is present is still set.
    void applyLook(Button& button, const json& node, ControlState state) {
        if (node.contains("title")) button.setTitle(node.value("title", ""), state);
        if (auto c = color(node, "titleColor")) button.setTitleColor(*c, state);
        if (node.contains("image")) button.setImage(node.value("image", ""), state);
        if (node.contains("backgroundImage")) button.setBackgroundImage(node.value("backgroundImage", ""), state);
    }

    void applyButton(Button& button, const json& node) {
        // The button's own keys describe the normal state; the nested "highlighted", "selected"
        // and "disabled" objects use the same keys for theirs.
        applyLook(button, node, ControlState::Normal);
        const std::pair<const char*, ControlState> states[] = {
            {"highlighted", ControlState::Highlighted}, {"selected", ControlState::Selected}, {"disabled", ControlState::Disabled}};
        for (const auto& [key, state] : states)
            if (auto it = node.find(key); it != node.end() && it->is_object()) applyLook(button, *it, state);
        // Applied before "titleLabel", so a font given inside that object wins over the button's
        // own.
        font(node, button.titleLabel()->style);
        if (node.contains("titleLabel")) applyLabel(*button.titleLabel(), node["titleLabel"]);
        button.setEnabled(node.value("enabled", true));
        // Here "selected" is a flag only when it is a boolean; as an object it is the look of the
        // selected state, read above. One layout entry can hold only one of the two.
        if (auto it = node.find("selected"); it != node.end() && it->is_boolean()) button.setSelected(*it);
    }

    void applyScroll(ScrollView& scroll, const json& node) {
        if (auto it = node.find("contentSize"); it != node.end() && it->is_array() && it->size() == 2)
            scroll.setContentSize({(*it)[0].get<float>(), (*it)[1].get<float>()});
        scroll.pagingEnabled = node.value("pagingEnabled", scroll.pagingEnabled);
        scroll.scrollEnabled = node.value("scrollEnabled", scroll.scrollEnabled);
        // Table keys are read here because a table view also passes the ScrollView cast in
        // build().
        if (auto* table = dynamic_cast<TableView*>(&scroll)) {
            table->rowHeight = node.value("rowHeight", table->rowHeight);
            table->sectionHeaderHeight = node.value("sectionHeaderHeight", table->sectionHeaderHeight);
        }
    }

    void applyField(TextField& field, const json& node) {
        field.setText(node.value("text", ""));
        field.setPlaceholder(node.value("placeholder", ""));
        font(node, field.style);
        if (auto c = color(node, "textColor")) field.style.color = *c;
        field.style.alignment = alignment(node, field.style.alignment);
    }

    void applySpinner(ActivityIndicator& spinner, const json& node) {
        if (auto c = color(node, "color")) spinner.color = *c;
        spinner.hidesWhenStopped = node.value("hidesWhenStopped", true);
        // A spinner that is not animating is hidden when hidesWhenStopped is on, even if the
        // layout says "hidden": false. With it off, the value set by applyView() stands.
        if (node.value("animating", false)) spinner.startAnimating();
        else if (spinner.hidesWhenStopped) spinner.setHidden(true);
    }

    // Names match exactly, including case; an unknown one gives nothing, and applyActions() logs
    // it.
    static std::optional<ControlEvent> eventNamed(const std::string& name) {
        static const std::map<std::string, ControlEvent> names = {
            {"touchDown", ControlEvent::TouchDown},
            {"touchUpInside", ControlEvent::TouchUpInside},
            {"touchUpOutside", ControlEvent::TouchUpOutside},
            {"touchCancel", ControlEvent::TouchCancel},
            {"valueChanged", ControlEvent::ValueChanged},
            {"editingDidBegin", ControlEvent::EditingDidBegin},
            {"editingChanged", ControlEvent::EditingChanged},
            {"editingDidEnd", ControlEvent::EditingDidEnd},
            {"editingDidEndOnExit", ControlEvent::EditingDidEndOnExit},
        };
        auto it = names.find(name);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }

    void bindAction(Control& control, ControlEvent event, const std::string& name) {
        // Without an owner the action is empty and takes the same path as an unknown name: it is
        // logged and nothing is added to the control.
        Control::Action action = owner_ ? owner_->actionNamed(name) : Control::Action{};
        if (!action) {
            complain("no action " + name);
            return;
        }
        control.addAction(event, std::move(action));
    }

    void applyActions(Control& control, const json& node) {
        if (auto it = node.find("action"); it != node.end() && it->is_string()) {
            // The short "action" form names no event, so the kind of control picks it: a value
            // change for switches, the end of editing on exit for text fields, a touch released
            // inside for the rest.
            ControlEvent event = dynamic_cast<Switch*>(&control)      ? ControlEvent::ValueChanged
                                 : dynamic_cast<TextField*>(&control) ? ControlEvent::EditingDidEndOnExit
                                                                      : ControlEvent::TouchUpInside;
            bindAction(control, event, *it);
        }
        // The long form names an event per entry and adds to "action" rather than replacing it. A
        // bad event skips only its own entry.
        if (auto it = node.find("actions"); it != node.end() && it->is_array()) {
            for (const auto& entry : *it) {
                auto event = eventNamed(entry.value("event", ""));
                if (!event) {
                    complain("unknown control event " + entry.value("event", ""));
                    continue;
                }
                bindAction(control, *event, entry.value("action", ""));
            }
        }
    }

    LayoutOwner* owner_;
    std::string source_;
    std::vector<std::pair<std::string, std::shared_ptr<View>>> outlets_;
    std::vector<std::shared_ptr<View>> built_;
};

}  // namespace

std::optional<Color> colorFromLayoutText(const std::string& text) {
    if (text == "clear") return Color::clear();
    if (text == "white") return Color::white();
    if (text == "black") return Color::black();
    // The digits are checked before std::stoul, which would throw on text without digits and would
    // accept a sign or spaces.
    if ((text.size() == 7 || text.size() == 9) && text[0] == '#' &&
        text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        unsigned long v = std::stoul(text.substr(1), nullptr, 16);
        // Six digits get full alpha so both forms share one layout: "#FF8000" becomes FF8000FF,
        // giving red 1, green 128 / 255 or about 0.5, blue 0, alpha 1.
        if (text.size() == 7) v = (v << 8) | 0xFF;
        return Color{((v >> 24) & 0xFF) / 255.f, ((v >> 16) & 0xFF) / 255.f, ((v >> 8) & 0xFF) / 255.f, (v & 0xFF) / 255.f};
    }
    return std::nullopt;
}

std::optional<Layout> parseLayout(std::string_view text, LayoutOwner* owner, const std::string& sourceName) {
    // With exceptions turned off here, broken JSON comes back as a discarded value; the try block
    // below is for well-formed JSON with values of the wrong type.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("view")) {
        logf("%s: not a layout (JSON object with \"view\")", sourceName.c_str());
        return std::nullopt;
    }
    try {
        Builder builder(owner, sourceName);
        Layout layout;
        // One builder makes the main view and the extra "objects", so finish() binds and wakes
        // them together, the main tree first.
        layout.view = builder.build(document["view"]);
        if (auto objects = document.find("objects"); objects != document.end() && objects->is_array())
            for (const auto& node : *objects) layout.objects.push_back(builder.build(node));
        builder.finish();
        return layout;
    } catch (const json::exception& e) {
        // A throw while building comes before finish(), so by then no outlet is bound and no view
        // is woken; the views made so far are released.
        logf("%s: bad layout value: %s", sourceName.c_str(), e.what());
        return std::nullopt;
    }
}

std::optional<Layout> loadLayoutFile(const std::filesystem::path& file, LayoutOwner* owner) {
    // Binary mode hands the bytes to the parser unchanged on every platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        logf("%s: cannot read layout", file.string().c_str());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Used as the prefix of log lines: an owner named Menu loading menu.json gives "Menu
    // (menu.json)".
    std::string name = owner ? owner->layoutOwnerName() + " (" + file.filename().string() + ")" : file.filename().string();
    return parseLayout(text.str(), owner, name);
}

void registerLayoutViewType(const std::string& typeName, std::function<std::shared_ptr<View>()> make) {
    // An existing name is replaced, so a built-in type can be swapped for another class in layouts
    // built afterwards. An empty function is ignored, since calling it in build() would throw.
    if (make) factories()[typeName] = std::move(make);
}

}  // namespace platform
