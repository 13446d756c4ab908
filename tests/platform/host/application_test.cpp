// The application life cycle reaches the delegate in the order the phone gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/application.h"

using namespace platform;

namespace {

// Keeps each callback as a short word in arrival order, so a test can compare a whole life cycle
// with one list. A launch with a URL is written as "launch:" plus the URL.
struct Recorder : ApplicationDelegate {
    std::vector<std::string> calls;
    bool didFinishLaunching(Application&, const ApplicationLaunchOptions& o) override {
        calls.push_back(o.url.empty() ? "launch" : "launch:" + o.url);
        return true;
    }
    void didBecomeActive(Application&) override { calls.push_back("active"); }
    void willResignActive(Application&) override { calls.push_back("resign"); }
    void didEnterBackground(Application&) override { calls.push_back("background"); }
    void willEnterForeground(Application&) override { calls.push_back("foreground"); }
    void willTerminate(Application&) override { calls.push_back("terminate"); }
    void didReceiveMemoryWarning(Application&) override { calls.push_back("memory"); }
    bool openURL(Application&, const std::string& url, const std::string&) override {
        calls.push_back("url:" + url);
        return url.rfind("vantoro:", 0) == 0;
    }
};

struct Lifecycle : ::testing::Test {
    Application app;
    Recorder delegate;
    void SetUp() override { app.setDelegate(&delegate); }
};

}  // namespace

TEST_F(Lifecycle, HostEventsMapToTheDocumentedOrder) {
    using Step = void (Application::*)();
    // The steps run on an application that is already launched and active; expected lists just
    // what the delegate hears after that.
    struct Case { const char* name; std::vector<Step> steps; std::vector<std::string> expected; };
    // Some steps imply others: terminate on an active application must give "resign" first, and
    // enterBackground gives "resign" before "background". From the background, becomeActive adds
    // "foreground" before "active".
    const Case cases[] = {
        {"focus lost and back", {&Application::resignActive, &Application::becomeActive}, {"resign", "active"}},
        {"minimise and restore", {&Application::enterBackground, &Application::becomeActive},
         {"resign", "background", "foreground", "active"}},
        {"quit while active", {&Application::terminate}, {"resign", "terminate"}},
        {"quit from the background", {&Application::enterBackground, &Application::terminate},
         {"resign", "background", "terminate"}},
        {"repeated events are idempotent",
         {&Application::resignActive, &Application::resignActive, &Application::enterBackground,
          &Application::enterBackground, &Application::enterForeground, &Application::enterForeground},
         {"resign", "background", "foreground"}},
    };
    for (const auto& c : cases) {
        // A case may leave the application terminated or in the background, so the next one starts
        // from a reset application with the delegate set again.
        app.reset();
        app.setDelegate(&delegate);
        delegate.calls.clear();
        app.launch();
        ASSERT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active"})) << c.name;
        // The launch calls are checked above and dropped here, so they don't show up in the
        // comparison with the expected list.
        delegate.calls.clear();
        for (Step s : c.steps) (app.*s)();
        EXPECT_EQ(delegate.calls, c.expected) << c.name;
    }
}

TEST_F(Lifecycle, StatesFollowTheCalls) {
    EXPECT_FALSE(app.isRunning());
    app.becomeActive();  // nothing before launch
    EXPECT_TRUE(delegate.calls.empty());
    ApplicationLaunchOptions options;
    options.url = "vantoro://newgame?id=1&name=A";
    app.launch(options);
    EXPECT_EQ(app.state(), ApplicationState::Active);
    app.resignActive();
    EXPECT_EQ(app.state(), ApplicationState::Inactive);
    app.enterBackground();
    // Pins the number behind the background state as well as its name.
    EXPECT_EQ(static_cast<int>(app.state()), 2);
    app.terminate();
    EXPECT_FALSE(app.isRunning());
    app.memoryWarning();  // after termination nothing reaches the delegate
    EXPECT_EQ(delegate.calls.front(), "launch:vantoro://newgame?id=1&name=A");
    // A memory warning that got through would have added "memory" after "terminate" and become the
    // last entry.
    EXPECT_EQ(delegate.calls.back(), "terminate");
}

TEST_F(Lifecycle, LinksReachTheDelegate) {
    app.launch();
    EXPECT_TRUE(app.openURL("vantoro://newgame?id=x&name=y"));
    // The false is the recorder's own answer for a foreign scheme, handed back through the
    // application.
    EXPECT_FALSE(app.openURL("fb123://authorize"));
}
