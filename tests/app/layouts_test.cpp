// Every layout file of the game's screens, in each of its variants, loads with its screen as the
// owner without a single complaint: every outlet and action it names binds, every view type and
// attribute is known, every colour reads; and every picture it names is in the bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "app/MainMenuViewController.h"
#include "app/ModeSelectionViewController.h"
#include "app/OptionsViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/GameViewController.h"
#include "gamecore/PauseViewController.h"
#include "platform/core/bundle.h"
#include "platform/ui/layout_loader.h"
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

TEST(Layouts, EveryLayoutOfEveryScreenBindsAndNamesOnlyPicturesThatExist) {
    const fs::path folder = fs::path(std::getenv("VANTORO_SOURCE_DIR")) / "assets" / "ui";
    int checked = 0;
    for (const auto& [screen, make] : screens()) {
        for (const char* variant : {"", "Iphone5", "iPad"}) {
            const fs::path file = folder / (screen + variant + ".json");
            ASSERT_TRUE(fs::exists(file)) << file;
            auto owner = make();
            testsupport::LogCapture log;
            auto layout = platform::loadLayoutFile(file, owner.get());
            ASSERT_TRUE(layout.has_value()) << file;
            EXPECT_TRUE(log.empty()) << file.filename() << ":\n" << log.all();

            std::ifstream in(file);
            std::set<std::string> pictures;
            collectImages(nlohmann::json::parse(in), pictures);
            for (const std::string& name : pictures) {
                std::string base = name.substr(0, name.size() - 4);
                EXPECT_TRUE(platform::Bundle::main().pathForResource(base, "png").has_value())
                    << file.filename() << " names the missing picture " << name;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 27);
}

}  // namespace
