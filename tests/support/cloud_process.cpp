/*
 * Runs the cloud server as a child process and drives it for tests. start() forks, executes the
 * program and reads its standard output through a pipe until the line with the port arrives; url()
 * and shortLinkOf() then reach it over HTTP. putFile(), command() and breakFileStore() work from
 * separate processes on the same data folder instead. pid_ carries the state: it is above 0 from
 * the fork until stop() has reaped the child, and start(), stop(), pause() and resume() do nothing
 * when it does not suit them.
 */
#include "support/cloud_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/data/json.h"
#include "platform/net/http_client.h"
#include "support/process_guard.h"
#include "support/python.h"

#ifndef VANTORO_CLOUD_PROGRAM
#define VANTORO_CLOUD_PROGRAM "vantoro-cloud"
#endif

namespace testsupport {

namespace {

// The port in the server's announcement line, 0 when it is not there yet.
int announcedPort(const std::string& text) {
    const std::string marker = "http://127.0.0.1:";
    const size_t at = text.find(marker);
    if (at == std::string::npos || text.find('\n', at) == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + marker.size());
}

}  // namespace

std::filesystem::path CloudProcess::program() { return VANTORO_CLOUD_PROGRAM; }

CloudProcess::CloudProcess(std::vector<std::string> options, std::vector<std::string> environment)
    : options_(std::move(options)), environment_(std::move(environment)) {
    start();
}

CloudProcess& CloudProcess::shared() {
    // Never deleted, so no destructor calls stop() for it; the death signal set in start() ends
    // this server with the program.
    static auto* cloud = new CloudProcess();
    return *cloud;
}

// The body runs before the members go, so the server has ended by the time data_ is destroyed.
CloudProcess::~CloudProcess() { stop(); }

std::string CloudProcess::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

bool CloudProcess::start(bool samePort) {
    if (running()) return true;
    const std::string exe = program().string(), dir = dataDir().string();
    // Port 0 lets the system pick a free one. stop() leaves port_ alone so that samePort can ask
    // for it again; after a failed start it is 0 and a free port is taken.
    const std::string port = samePort && port_ > 0 ? std::to_string(port_) : "0";
    // Both arrays hold bare pointers into strings that must live until the fork. They are built
    // before it, so the child allocates nothing between fork and execve.
    std::vector<const char*> argv = {exe.c_str(), "--port", port.c_str(), "--data-dir", dir.c_str()};
    for (const auto& option : options_) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    std::vector<const char*> envp;
    for (char** variable = environ; *variable; ++variable) envp.push_back(*variable);
    for (const auto& variable : environment_) envp.push_back(variable.c_str());
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "no pipe for vantoro-cloud";
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test program
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id shows that case.
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execve(argv[0], const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the test program.
        _exit(127);
    }
    // With this end left open, read() would never report the end of output when the child dies,
    // and the loop below would wait out its whole limit.
    close(out[1]);
    if (child < 0) {
        close(out[0]);
        ADD_FAILURE() << "cannot start vantoro-cloud";
        return false;
    }
    // Set before the port is known, so that the stop() on the failure path below sees a running
    // process and reaps it.
    pid_ = child;
    keepAcrossTests(pid_);  // it may serve a whole suite or program
    std::string said;
    // A loaded machine may take a while to start it: the limit is the tests' one for real events.
    const auto limit = std::chrono::steady_clock::now() + kRealTimeLimit;
    while (announcedPort(said) == 0 && std::chrono::steady_clock::now() < limit) {
        pollfd ready{out[0], POLLIN, 0};
        // Waits a second at most, so a silent server still lets the loop check its time limit.
        if (poll(&ready, 1, 1000) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;  // it ended without announcing
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    port_ = announcedPort(said);
    if (port_ == 0) {
        ADD_FAILURE() << program() << " did not start; it said: " << said;
        stop();
        return false;
    }
    return true;
}

void CloudProcess::stop() {
    if (!running()) return;
    // A stopped process does not act on SIGTERM until it continues, so without this the waitpid
    // below would hang.
    if (paused_) resume();
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "vantoro-cloud ended badly: " << status;
    forgetKept(pid_);
    pid_ = -1;
}

void CloudProcess::pause() {
    if (!running() || paused_) return;
    kill(pid_, SIGSTOP);
    // The signal lands asynchronously: wait until the process has really stopped, so that no
    // request sent after pause() is still answered.
    int status = 0;
    // WUNTRACED makes waitpid return when the child stops, without reaping it, so stop() can still
    // wait for it later. A wait broken by a signal is repeated.
    while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    paused_ = true;
}

void CloudProcess::resume() {
    if (!running() || !paused_) return;
    kill(pid_, SIGCONT);
    paused_ = false;
}

bool CloudProcess::putFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file = dataDir() / "upload.bin";
    writeFile(file, bytes);
    const ProcessResult result =
        runCommand({program().string(), "put-file", path, file.string(), "--data-dir", dataDir().string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.exitCode == 0;
}

bool CloudProcess::breakFileStore() {
    // The timeout lets the script wait up to 300 seconds for a lock the server holds on the
    // database.
    const ProcessResult result = runPython(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1], timeout=300)\n"
        "db.execute('DROP TABLE files')\n"
        "db.commit()\n",
        {(dataDir() / "cloud.sqlite").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.exitCode == 0;
}

std::string CloudProcess::shortLinkOf(const std::string& link) const {
    platform::HttpRequest request;
    request.url = url("/");
    request.method = "POST";
    request.headers.set("Content-Type", "application/json");
    request.body = platform::Json{{"url", link}}.dump();
    const platform::HttpResponse response = platform::HttpClient::shared().perform(request);
    EXPECT_EQ(response.status, 201) << response.body;
    return response.status == 201 ? response.headers.value("Location") : std::string();
}

std::string CloudProcess::command(const std::vector<std::string>& words) {
    std::vector<std::string> argv{program().string()};
    argv.insert(argv.end(), words.begin(), words.end());
    argv.insert(argv.end(), {"--data-dir", dataDir().string()});
    const ProcessResult result = runCommand(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

platform::Json gameSettingsFor(const std::string& base) {
    platform::Json settings = platform::Json::object();
    for (const char* key : {"fileServerURL", "tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint", "pushRelayURL",
                            "makerWebSiteURL"})
        settings[key] = base;
    settings["shortLinkServiceURL"] = base + "/";
    settings["analyticsServerDomain"] = "";
    settings["analyticsServiceURL"] = "";
    return settings;
}

}  // namespace testsupport
