// `vantoro open` of a sound game link, before any game starts, when the cloud cannot say whether
// its player exists: the database behind a gateway (support/cloud_gateway.py, in front of a real
// vantoro-cloud) answering the player lookup with every status that means "try later" (those the
// cloud clients try again: 408, 429 and every 5xx), as a gateway's own page that names no error of
// the service, or not at all (the connection dropped, an answer that never comes, the database
// away). The link is never refused: the command says that it could not be checked, with the last
// answer as it came (its status, no error name the answer did not give) or that none came, that
// it can be tried again later, ends with status 75, starts no game and writes nothing into the
// profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "commands/child_process.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace openunchecked {

namespace fs = std::filesystem;
using platform::Json;

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// Every file of a folder, with its bytes.
std::string treeOf(const fs::path& folder) {
    std::string tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        tree += it->path().lexically_relative(folder).string() +
                (fs::is_regular_file(it->symlink_status()) ? " " + testsupport::readFile(it->path()) : "") + "\n";
    return tree;
}

// A port of 127.0.0.1 where nothing listens.
int closedPort() {
    const auto r = testsupport::runPython("import socket\ns = socket.socket()\ns.bind(('127.0.0.1', 0))\nprint(s.getsockname()[1])\n");
    return std::stoi(r.output);
}

struct Case {
    std::string what;
    std::string database;  // the database's address for this case
    std::string said;      // what the command says of the cloud, after "could not be checked: "
};

TEST(OpenUnchecked, ALinkWhoseCloudCannotSayIsNeverRefusedAndCanBeTriedAgain) {
    // Each check registers a device of its own (on a copy of its profile that goes with it).
    testsupport::CloudProcess cloud({"--registrations-per-minute", "10000", "--registrations-per-address", "10000"});
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir folder;
    const std::string script = std::string(std::getenv("VANTORO_SOURCE_DIR")) + "/tests/support/cloud_gateway.py";
    ChildProcess gateway = ChildProcess::start(
        {"/usr/bin/python3", script, std::to_string(cloud.port()), (folder / "rules.json").string(), (folder / "seen.txt").string()});
    const auto port = gateway.readLine(static_cast<double>(testsupport::kRealTimeLimit.count()));
    ASSERT_TRUE(port);
    const std::string through = "http://127.0.0.1:" + *port;

    // Each status the cloud clients take for "try later", from their own rule, answered by the
    // gateway under a path of its own with a page that names no error.
    const char* const kPage = "<html><head><title>Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>";
    const std::string asked = "the cloud could not be asked whether its player exists (";
    Json rules = Json::array();
    std::vector<Case> cases;
    for (int status = 400; status <= 599; ++status) {
        if (!platform::isRetryableCloudFailure(status, platform::kUnnamedCloudError)) continue;
        const std::string path = "/status/" + std::to_string(status) + "/";
        rules.push_back({{"service", "database"}, {"path", path}, {"status", status}, {"body", kPage}, {"type", "text/html"}});
        cases.push_back({"HTTP " + std::to_string(status), through + path,
                         asked + "the last answer to database Query: HTTP " + std::to_string(status) + ")"});
    }
    ASSERT_GE(cases.size(), 102u) << "408, 429 and every 5xx";
    rules.push_back({{"service", "database"}, {"path", "/drop/"}, {"action", "drop"}});
    rules.push_back({{"service", "database"}, {"path", "/hang/"}, {"action", "hang"}});
    testsupport::writeFile(folder / "rules.json", rules.dump());
    cases.push_back({"the connection dropped", through + "/drop/", asked + "the last try of database Query: "});
    cases.push_back({"an answer that never comes", through + "/hang/", "the cloud did not tell within 10 s whether its player exists"});
    cases.push_back({"the database away", "http://127.0.0.1:" + std::to_string(closedPort()), asked + "the last try of database Query: "});

    // Several at once: each mostly waits out the clients' pauses between tries.
    const auto check = [&](const Case& c) {
        std::vector<std::string> faults;
        testsupport::TempDir profile, files;
        Json settings = testsupport::gameSettingsFor(cloud.url());
        settings["cloudDatabaseEndpoint"] = c.database;
        testsupport::writeFile(files / "settings.json", settings.dump());
        const std::string before = treeOf(profile.path());
        const auto r = testsupport::runCommand({program(), "--settings", (files / "settings.json").string(), "--data-dir",
                                                profile.path().string(), "open", "vantoro://newgame?id=1000042&name=Bee"});
        const std::string expected = "vantoro open: the link could not be checked: " + c.said;
        if (r.exitCode != 75) faults.push_back("status " + std::to_string(r.exitCode));
        if (r.output.find(expected) == std::string::npos) faults.push_back("not said: " + expected);
        if (r.output.find("; the link can be tried again later; the game was not started") == std::string::npos)
            faults.push_back("not told it can be tried again");
        for (const char* never : {"takes no such link", "InternalServerError", "InternalError", platform::kUnnamedCloudError})
            if (r.output.find(never) != std::string::npos) faults.push_back(std::string("said \"") + never + "\"");
        if (treeOf(profile.path()) != before) faults.push_back("the profile changed");
        for (std::string& f : faults) f = c.what + ": " + f + "\n" + r.output;
        return faults;
    };
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < cases.size(); first += kAtOnce) {
        std::vector<std::future<std::vector<std::string>>> running;
        for (size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i)
            running.push_back(std::async(std::launch::async, check, std::cref(cases[i])));
        for (auto& each : running)
            for (const std::string& fault : each.get()) ADD_FAILURE() << fault;
    }
    std::printf("%zu ways the cloud could not say\n", cases.size());
}

}  // namespace openunchecked
