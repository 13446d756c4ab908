// Shared set-up of the user-interface tests: a manual clock and a run loop over it installed as
// the shared ones, phone screen metrics, a window, and the log lines written meanwhile.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/log_capture.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setShared(&clock);
        platform::RunLoop::setMain(&loop);
        platform::ScreenMetrics::setCurrent({platform::Idiom::Phone, {480, 320}, 1});
        window = std::make_unique<platform::Window>();
    }
    void TearDown() override {
        window.reset();
        loop.advance(5);  // let pending completions run while their objects are alive
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        platform::ScreenMetrics::setCurrent({});
    }
    bool logged(const std::string& part) const { return log.contains(part); }

    platform::ManualClock clock{1000.0};
    platform::RunLoop loop{clock};
    std::unique_ptr<platform::Window> window;
    testsupport::LogCapture log;
};

// A screen that writes its life-cycle calls to a shared journal as "<name>.<call>".
class JournalScreen : public platform::ViewController {
public:
    JournalScreen(std::string name, std::vector<std::string>& journal, std::string layout = {})
        : ViewController(std::move(layout)), name_(std::move(name)), journal_(journal) {}
    void viewDidLoad() override { journal_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { journal_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { journal_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { journal_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { journal_.push_back(name_ + ".didDisappear"); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

}  // namespace uitest
