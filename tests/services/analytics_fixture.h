// Shared set-up of the analytics tests: a profile of its own (user defaults, Documents, the
// keychain), a manual clock on 15 May 2013 at 10:00 UTC with the main run loop over it, a phone
// in UTC, and a real vantoro-cloud process that both the maker's analytics server and the
// analytics service's collector point at. The analytics objects are made anew for every test.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/storage/user_defaults.h"
#include "support/cloud_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

class AnalyticsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the shell does at start-up and with the life cycle.
    void startGame(bool firstSession);
    void background();
    void foreground();
    // Waits until the client and the service have done what was asked.
    void settle();
    // Advances the game's clock (and runs the main run loop up to then).
    void advance(double seconds);

    // Every upload the sink received, oldest first, as Python's json reads the bodies: a list of
    // uploads, each {"headers": {...}, "lines": [record, ...]}; each record also holds its field
    // names in their order under "@keys".
    platform::Json uploadsReadByPython();
    // The records of every upload, in order (headers included).
    std::vector<platform::Json> uploadedRecords();
    // `vantoro-cloud analytics-answer STATUS...`.
    void scriptAnswers(const std::vector<int>& statuses);
    // Batches and records the client still keeps, as Python's sqlite3 counts them.
    std::pair<int, int> keptInClientStore();

    testsupport::TempDir profile;
    std::unique_ptr<platform::UserDefaults> store;
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    testsupport::CloudProcess cloud;
    testsupport::LogCapture log;
    std::string previousDomain_, previousCollector_;
};
