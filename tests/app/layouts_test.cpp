// Every layout file of the game's screens, in each of its variants, loads with its screen as the
// owner without a single complaint: every outlet and action it names binds, every view type and
// attribute is known, every colour reads; and every picture it names is in the bundle. The shop's
// layouts also fit each device's screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "app/MainMenuViewController.h"
#include "app/ModeSelectionViewController.h"
#include "app/OptionsViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "platform/core/bundle.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch_control.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/screens/OfferPenguinViewController.h"
#include "progression/screens/PopUpPersonalizadoViewController.h"
#include "progression/screens/ShopAchievementItemViewController.h"
#include "progression/ShopProducts.h"
#include "progression/screens/ShopViewController.h"
#include "support/card_layout.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::function<std::shared_ptr<platform::ViewController>()>>& screens() {
    static const std::map<std::string, std::function<std::shared_ptr<platform::ViewController>()>> table = {
        {"MainMenuViewController", [] { return std::make_shared<MainMenuViewController>(); }},
        {"PlayMenuViewController", [] { return std::make_shared<PlayMenuViewController>(); }},
        {"WorldViewController", [] { return std::make_shared<WorldViewController>(); }},
        {"ModeSelectionViewController", [] { return std::make_shared<ModeSelectionViewController>(); }},
        {"OptionsViewController", [] { return std::make_shared<OptionsViewController>(); }},
        {"HelpViewController", [] { return std::make_shared<HelpViewController>(); }},
        {"UnlockViewController", [] { return std::make_shared<UnlockViewController>(); }},
        {"GameViewController", [] { return std::make_shared<GameViewController>(); }},
        {"PauseViewController", [] { return std::make_shared<PauseViewController>(); }},
    };
    return table;
}

// The picture names a layout node uses.
void collectImages(const nlohmann::json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        for (const char* key : {"image", "backgroundImage", "onImage", "offImage"})
            if (auto it = node.find(key); it != node.end() && it->is_string() && !it->get<std::string>().empty())
                names.insert(it->get<std::string>());
        for (const auto& [key, value] : node.items()) collectImages(value, names);
    } else if (node.is_array()) {
        for (const auto& value : node) collectImages(value, names);
    }
}

// Loads `file` with `owner` and checks it binds without a complaint and names only pictures the
// bundle has; the loaded views.
std::optional<platform::Layout> loadsCleanly(const fs::path& file, platform::LayoutOwner* owner) {
    testsupport::LogCapture log;
    auto layout = platform::loadLayoutFile(file, owner);
    EXPECT_TRUE(layout.has_value()) << file;
    EXPECT_TRUE(log.empty()) << file.filename() << ":\n" << log.all();

    std::ifstream in(file);
    std::set<std::string> pictures;
    collectImages(nlohmann::json::parse(in), pictures);
    for (const std::string& name : pictures) {
        std::string base = name.substr(0, name.size() - 4);
        EXPECT_TRUE(platform::Bundle::main().pathForResource(base, "png").has_value())
            << file.filename() << " names the missing picture " << name;
    }
    return layout;
}

fs::path layoutFolder() { return fs::path(std::getenv("VANTORO_SOURCE_DIR")) / "assets" / "ui"; }

TEST(Layouts, EveryLayoutOfEveryScreenBindsAndNamesOnlyPicturesThatExist) {
    int checked = 0;
    for (const auto& [screen, make] : screens()) {
        for (const char* variant : {"", "Iphone5", "iPad"}) {
            const fs::path file = layoutFolder() / (screen + variant + ".json");
            ASSERT_TRUE(fs::exists(file)) << file;
            auto owner = make();
            loadsCleanly(file, owner.get());
            ++checked;
        }
    }
    EXPECT_EQ(checked, 27);
}

// The texts of the menu screens laid out in several lines end their paragraphs with more than one
// word on the last line, on each device (its variant, at its pixels a point).
TEST(Layouts, NoTextOfTheMenusLeavesItsLastWordAloneOnALine) {
    const std::pair<const char*, float> variants[] = {{"", 2}, {"Iphone5", 2}, {"iPad", 1}};
    for (const auto& [screen, make] : screens()) {
        for (const auto& [variant, scale] : variants) {
            auto owner = make();
            auto layout = platform::loadLayoutFile(layoutFolder() / (screen + variant + ".json"), owner.get());
            ASSERT_TRUE(layout.has_value()) << screen << variant;
            const auto lonely = testsupport::lonelyLastWords({layout->view.get()}, scale);
            EXPECT_TRUE(lonely.empty()) << screen << variant << ":\n" << testsupport::join(lonely);
        }
    }
}

// Every view of `view`'s tree lies inside `area` (coordinates of the layout's root); the content
// of a scrolling strip only across, since the strip scrolls along.
void expectInside(const platform::View& view, platform::Point origin, platform::Rect area, bool inStrip,
                  const std::string& where) {
    const platform::Rect f = view.frame();
    const platform::Rect placed{origin.x + f.minX(), origin.y + f.minY(), f.size.width, f.size.height};
    const bool across = placed.minY() >= area.minY() - 0.5f && placed.maxY() <= area.maxY() + 0.5f;
    const bool along = placed.minX() >= area.minX() - 0.5f && placed.maxX() <= area.maxX() + 0.5f;
    EXPECT_TRUE(across && (inStrip || along)) << where << ": a " << view.typeName() << " at " << placed.minX() << ","
                                              << placed.minY() << " " << f.size.width << "x" << f.size.height;
    const bool strip = inStrip || dynamic_cast<const platform::ScrollView*>(&view) != nullptr;
    for (const auto& sub : view.subviews()) expectInside(*sub, placed.origin, area, strip, where);
}

// The shop's screens, tiles, unlock animation, offer pop-up and penguin offer in each device's
// variant: each loads cleanly, a full screen is the device's screen and a smaller view fits in
// it, and every view lies inside it. A tile and the offer banner keep their phone size on a
// four-inch phone (they have no variant of their own there).
TEST(Layouts, TheShopsLayoutsFitEachDevicesScreen) {
    struct Screen {
        const char* nome;
        std::function<std::shared_ptr<platform::ViewController>()> faz;
        bool inteira;  // fills the screen
    };
    const Screen telas[] = {
        {"ShopViewController", [] { return std::make_shared<ShopViewController>(); }, true},
        {"ShopAchievementItemViewController", [] { return std::make_shared<ShopAchievementItemViewController>(); }, false},
        {"NewBikeAnimationViewController", [] { return std::make_shared<NewBikeAnimationViewController>(); }, true},
        {"UnlockAnimationViewController", [] { return std::make_shared<UnlockAnimationViewController>(); }, true},
        {"PopUpPersonalizadoViewController",
         [] { return std::make_shared<PopUpPersonalizadoViewController>("t", "m", "GET IT", "", nullptr); }, true},
        {"OfferPenguinViewController", [] { return std::make_shared<OfferPenguinViewController>(); }, false},
    };
    const struct {
        const char* variante;
        platform::Size tela;
    } aparelhos[] = {{"", {480, 320}}, {"Iphone5", {568, 320}}, {"iPad", {1024, 768}}};
    for (const Screen& t : telas) {
        for (const auto& a : aparelhos) {
            fs::path file = layoutFolder() / (std::string(t.nome) + a.variante + ".json");
            if (!t.inteira && std::string(a.variante) == "Iphone5") {
                EXPECT_FALSE(fs::exists(file)) << file;
                file = layoutFolder() / (std::string(t.nome) + ".json");
            }
            SCOPED_TRACE(file.filename().string());
            ASSERT_TRUE(fs::exists(file));
            auto owner = t.faz();
            auto layout = loadsCleanly(file, owner.get());
            ASSERT_TRUE(layout && layout->view);
            const platform::Size tamanho = layout->view->frame().size;
            if (t.inteira) {
                EXPECT_EQ(tamanho.width, a.tela.width);
                EXPECT_EQ(tamanho.height, a.tela.height);
            } else {
                EXPECT_LE(tamanho.width, a.tela.width);
                EXPECT_LE(tamanho.height, a.tela.height);
            }
            for (const auto& sub : layout->view->subviews())
                expectInside(*sub, {0, 0}, {0, 0, tamanho.width, tamanho.height}, false, file.filename().string());
        }
    }
}

// Every view the product table names on the shop screen is in each of the shop's layouts, of the
// kind its column says, and every outfit's use action is one of the screen's.
TEST(Layouts, TheShopBindsEveryViewAndActionItsProductsName) {
    int names = 0;
    for (const char* variant : {"", "Iphone5", "iPad"}) {
        SCOPED_TRACE(std::string("ShopViewController") + variant);
        auto shop = std::make_shared<ShopViewController>();
        // The views live as long as the layout.
        const auto layout =
            loadsCleanly(layoutFolder() / (std::string("ShopViewController") + variant + ".json"), shop.get());
        ASSERT_TRUE(layout.has_value());
        for (const ShopProducts::Product& p : ShopProducts::table()) {
            const ShopProducts::ShopCard& c = p.card;
            const std::pair<const char*, bool> checks[] = {
                {c.view, shop->productView(c.view) != nullptr},
                {c.pictureView, shop->productView<platform::ImageView>(c.pictureView) != nullptr},
                {c.buyButton, shop->productView<platform::Button>(c.buyButton) != nullptr},
                {c.priceLabel, shop->productView<platform::Label>(c.priceLabel) != nullptr},
                {c.useSwitch, shop->productView<platform::Switch>(c.useSwitch) != nullptr},
                {c.useAction, c.useAction && shop->actionNamed(c.useAction) != nullptr},
            };
            for (const auto& [name, found] : checks) {
                if (name == nullptr) continue;
                EXPECT_TRUE(found) << p.id << ": " << name;
                ++names;
            }
        }
    }
    // Per layout: the penguin cards' views, buttons, labels and switches and three pictures; the
    // no-ads card; the packs' cards and labels; the outfits' actions.
    EXPECT_EQ(names, 3 * (4 * 4 + 3 + 1 + 6 * 2 + 9));
}

}  // namespace
