// A game killed (SIGKILL) while it uploads loses no analytics record: the next run sends what
// the store kept, and the sink keeps each record once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "analytics_fixture.h"
#include "services/analytics/ZulAnalytics.h"
#include "support/python.h"

#ifndef VANTORO_ANALYTICS_CHILD
#define VANTORO_ANALYTICS_CHILD "analytics_child"
#endif

namespace {

class AnalyticsCrash : public AnalyticsFixture {};

TEST_F(AnalyticsCrash, NothingIsLostWhenTheGameIsKilledDuringAnUpload) {
    constexpr int kEvents = 40;
    cloud.pause();  // the upload connects and waits for an answer
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string domain = "localhost:" + std::to_string(cloud.port());
    const std::string count = std::to_string(kEvents);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(VANTORO_ANALYTICS_CHILD, VANTORO_ANALYTICS_CHILD, profile.path().c_str(), domain.c_str(), count.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    ASSERT_GT(child, 0);
    std::string said;
    char buffer[64];
    ssize_t n = 0;
    while (said.find("uploading\n") == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0) {
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    ASSERT_NE(said.find("uploading\n"), std::string::npos) << said;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    cloud.resume();

    // The next run of the game opens a new session and uploads what the store kept.
    ZulAnalytics::shared().startSession("com-kivora-vantoro");
    ZulAnalytics::shared().upload();
    settle();

    // What the sink kept (a batch that arrives twice, from the killed game and again from the
    // next run, is kept once).
    const testsupport::ProcessResult kept = testsupport::runCommand(
        {testsupport::CloudProcess::program().string(), "analytics", "--data-dir", cloud.dataDir().string()});
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    std::multiset<std::string> names;
    std::set<std::string> ids;
    std::istringstream lines(kept.output);
    for (std::string line; std::getline(lines, line);) {
        const platform::Json record = platform::parseJson(line).value_or(platform::Json::object());
        if (record.value("dt", "") == "e") {
            names.insert(record["n"].get<std::string>());
            ids.insert(record["u"].get<std::string>());
        }
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kEvents)) << log.all();
    EXPECT_EQ(ids.size(), static_cast<size_t>(kEvents));
    for (int i = 0; i < kEvents; ++i) EXPECT_EQ(names.count("kill " + std::to_string(i)), 1u) << i;
    EXPECT_EQ(keptInClientStore(), std::make_pair(0, 0));
}

}  // namespace
