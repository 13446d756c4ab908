// A profile of its own (user defaults, Documents), a manual clock with the main run loop over
// it, the device's version 1.0.0, and a real vantoro-cloud process that the settings' file
// server points at. The shared configuration and A/B manager are made anew for every test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/services/analytics_service.h"
#include "platform/storage/user_defaults.h"
#include "support/cloud_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

class RemoteConfigFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves `document` as the configuration (or any document at `path`).
    void serve(const platform::Json& document, const std::string& path = "/vantoro/config.json");
    // Runs the main run loop until `done` (network answers arrive there).
    static bool pumpUntil(const std::function<bool()>& done) { return testsupport::pumpMainLoopUntil(done); }
    // The user-defaults file as plistlib reads it: the text under `key`, or another value as
    // Python's repr.
    std::string storedByPlistlib(const std::string& key);
    // The analytics events logged since the last forgetEvents (the test's profile keeps them).
    static void forgetEvents();
    static std::vector<platform::AnalyticsServiceEvent> eventsSinceForgotten();

    testsupport::TempDir profile;
    std::unique_ptr<platform::UserDefaults> store;
    platform::ManualClock clock{400000000.0};
    platform::RunLoop loop{clock};
    testsupport::CloudProcess cloud;
    testsupport::LogCapture log;

private:
    std::string previousFileServer_;
    static inline size_t eventsMark_ = 0;
};
