// A real vantoro-cloud process for tests of the game's network features: started on a free
// port of 127.0.0.1 with a temporary data folder, stopped (and the folder removed) when the
// object goes. The process also ends if the test program dies.
//
//   testsupport::CloudProcess cloud;              // serving the shipped documents
//   ASSERT_TRUE(cloud.running());
//   cloud.putFile("/vantoro/config.json", R"({"defaults": {...}})");
//   std::string url = cloud.url("/vantoro/config.json");
//   cloud.pause();  ...  cloud.resume();           // the port accepts, nobody answers
//
// Answers of asynchronous requests arrive on the main run loop: pumpMainLoopUntil
// (support/wait_until.h) runs it until what the test waits for has come.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/json.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace testsupport {

class CloudProcess {
public:
    // Starts the server; a failure to start is a test failure (and running() is false).
    // `options` go to the server after the port and data folder ("--token-lifetime", "0");
    // `environment` ("NAME=VALUE") is added to the server's environment.
    explicit CloudProcess(std::vector<std::string> options = {}, std::vector<std::string> environment = {});
    // The test program's one cloud with the default options, started on first use and kept for
    // the program's life (it ends with the program).
    static CloudProcess& shared();
    ~CloudProcess();
    CloudProcess(const CloudProcess&) = delete;
    CloudProcess& operator=(const CloudProcess&) = delete;

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "") const;
    const std::filesystem::path& dataDir() const { return data_.path(); }

    // `vantoro-cloud put-file PATH FILE` with these bytes. True when the command succeeded.
    bool putFile(const std::string& path, const std::string& bytes);
    // Takes the served files' table out of the store from another process while the server
    // runs (the store stays open and readable, but can no longer answer for files), as a store
    // that fails under the server would. True when it was done.
    bool breakFileStore();
    // The short link its short-link service makes of game link `link`, as the game's invite
    // screen asks for it (a POST of {"url": link}); empty, and a test failure, when refused.
    std::string shortLinkOf(const std::string& link) const;
    // Standard output of `vantoro-cloud WORDS... --data-dir D` ("tables", "queue NAME"); a
    // failing command is a test failure.
    std::string command(const std::vector<std::string>& words);
    // Ends the server (SIGTERM) and waits for it; its port then refuses connections.
    void stop();
    // Starts it again on the same data folder, on a new free port or on the port it had.
    bool start(bool samePort = false);
    // Stops and continues the process: while paused, connections are accepted but unanswered.
    void pause();
    void resume();

    static std::filesystem::path program();

private:
    TempDir data_;
    std::vector<std::string> options_;
    std::vector<std::string> environment_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool paused_ = false;
};

// The settings of a game whose every server is at `base` (a cloud's url()): its files, credentials,
// database, queues, push relay, web site and short links; analytics stay in the profile.
platform::Json gameSettingsFor(const std::string& base);

}  // namespace testsupport
