// Every layout file of the multiplayer and social screens and of their rows, in each variant it
// has, loads with its owner without a single complaint (every outlet and action binds, every
// type is known) and names only pictures the bundle has; a row's file makes its row. A container
// that lets touches through hands a touch on its empty area to what lies beneath it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "social/ZulFacebookUserAccountViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/MyViewToPassTouches.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "platform/core/bundle.h"
#include "platform/ui/layout_loader.h"
#include "support/log_capture.h"

namespace {

namespace fs = std::filesystem;

void imagens(const nlohmann::json& node, std::set<std::string>& names) {
    if (node.is_object()) {
        for (const char* key : {"image", "backgroundImage"})
            if (auto it = node.find(key); it != node.end() && it->is_string()) names.insert(it->get<std::string>());
        for (const auto& [key, value] : node.items()) imagens(value, names);
    } else if (node.is_array()) {
        for (const auto& value : node) imagens(value, names);
    }
}

TEST(MultiplayerLayouts, EveryVariantBindsAndNamesOnlyPicturesThatExist) {
    MultiplayerInitialCell::registerLayoutType();
    RankingViewCell::registerLayoutType();
    ZulFacebookUserCell::registerLayoutType();
    using Does = std::function<std::shared_ptr<platform::ViewController>()>;
    const struct {
        const char* nome;
        std::vector<const char*> variantes;
        Does faz;
    } telas[] = {
        {"MultiplayerInitialViewController", {"", "Iphone5", "iPad"}, [] { return std::make_shared<MultiplayerInitialViewController>(); }},
        {"MultiplayerInitialCellViewController", {"", "Iphone5", "iPad"},
         [] { return std::make_shared<MultiplayerInitialCellViewController>("MultiplayerInitialCellViewController"); }},
        {"RankingViewController", {"", "iPad"}, [] { return std::make_shared<RankingViewController>("1"); }},
        {"RankingCellViewController", {"", "iPad"}, [] { return std::make_shared<RankingCellViewController>("RankingCellViewController"); }},
        {"ZulFacebookUsersListViewController", {"", "Iphone5", "iPad"},
         [] { return std::make_shared<ZulFacebookUsersListViewController>("Ana"); }},
        {"ZulFacebookUserCellViewController", {"", "Iphone5", "iPad"},
         [] { return std::make_shared<ZulFacebookUserCellViewController>("ZulFacebookUserCellViewController"); }},
        {"ZulFacebookUserAccountViewController", {"", "iPad"}, [] { return std::make_shared<ZulFacebookUserAccountViewController>(); }},
    };
    const fs::path pasta = fs::path(std::getenv("VANTORO_SOURCE_DIR")) / "assets" / "ui";
    int vistos = 0;
    for (const auto& t : telas) {
        for (const char* v : t.variantes) {
            const fs::path arquivo = pasta / (std::string(t.nome) + v + ".json");
            ASSERT_TRUE(fs::exists(arquivo)) << arquivo;
            auto dono = t.faz();
            testsupport::LogCapture log;
            auto layout = platform::loadLayoutFile(arquivo, dono.get());
            ASSERT_TRUE(layout.has_value()) << arquivo;
            EXPECT_TRUE(log.empty()) << arquivo.filename() << ":\n" << log.all();
            if (std::string(t.nome).find("Cell") != std::string::npos)
                EXPECT_NE(dynamic_cast<platform::TableViewCell*>(layout->view.get()), nullptr) << arquivo.filename();
            std::ifstream in(arquivo);
            std::set<std::string> nomes;
            imagens(nlohmann::json::parse(in), nomes);
            for (const auto& n : nomes)
                EXPECT_TRUE(platform::Bundle::main().pathForResource(n.substr(0, n.size() - 4), "png").has_value())
                    << arquivo.filename() << " names the missing picture " << n;
            ++vistos;
        }
    }
    EXPECT_EQ(vistos, 18);
}

TEST(MultiplayerLayouts, APassTouchesContainerHandsTouchesOnItsEmptyAreaToTheViewsBeneath) {
    MyViewToPassTouches::registerLayoutType();
    // A button under the container's corner, and a button inside the container.
    auto layout = platform::parseLayout(R"({"view": {"type": "View", "frame": [0, 0, 480, 320], "subviews": [
        {"type": "Button", "frame": [0, 0, 200, 100], "tag": 1},
        {"type": "MyViewToPassTouches", "frame": [0, 0, 300, 200], "tag": 2, "backgroundColor": "#00000066",
         "subviews": [{"type": "Button", "frame": [150, 120, 100, 50], "tag": 3}]}]}})",
                                        nullptr);
    ASSERT_TRUE(layout && layout->view);
    platform::View& root = *layout->view;
    ASSERT_NE(dynamic_cast<MyViewToPassTouches*>(root.viewWithTag(2)), nullptr);
    const struct {
        platform::Point at;
        platform::View* expected;
    } cases[] = {
        {{50, 50}, root.viewWithTag(1)},    // its empty area over the button beneath: that button
        {{200, 140}, root.viewWithTag(3)},  // its own button: that button
        {{280, 180}, &root},                // its empty area over nothing: the screen's view
        {{400, 250}, &root},                // outside it
    };
    for (const auto& c : cases) EXPECT_EQ(root.hitTest(c.at), c.expected) << c.at.x << "," << c.at.y;
}

}  // namespace
