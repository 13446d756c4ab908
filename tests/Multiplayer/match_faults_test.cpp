// Whole one-turn matches (`vantoro match`, run as a user runs it) through a gateway in front of a
// real vantoro-cloud (support/cloud_gateway.py), with one operation of the cloud failing from one
// step of the match on: every operation a device may ask of the token-vending server, the
// database, the message queues and the push relay (their services' own tables of operations) x
// every kind of failure (statuses that mean "try later", statuses that refuse for good, a dropped
// connection, an answer that never comes) x every step (the players' start, the match's creation,
// the turns, the reports); and each service away from the start. Each match either plays to its
// end (the operation was not needed, or came through), or ends with status 1 and one message
// that names the step (that step or a later one) and the cause: the failing operation and the
// last answer it met (a failure the players never met, its operation not called once it failed,
// names nothing). The operations the players use in a match are all rows of those tables.
// Every process of a match's player (the player, its race) stopped or killed: the match ends
// naming it, and leaves no process of its own behind holding its output.
//
// The space is large: CI runs every operation with one failure from the start, every failure
// with one operation from the turns on, and each service away (VANTORO_MATCH_FAULTS=all: the
// whole space).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdio>
#include <future>
#include <ostream>
#include <set>

#include "commands/child_process.h"
#include "database/database_operation_table.h"
#include "platform/data/json.h"
#include "push/push_relay_service.h"
#include "queues/queue_service.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "token_vending/token_vending_service.h"

namespace {

using platform::Json;

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// The matches' step limit: short, yet long enough for a start or a race of the players on a
// machine whose cores are all busy (a race that takes 5 s on a quiet one may take 30 s there).
constexpr int kStepLimit = 60;

// An operation of a service of the cloud, as the service names it.
struct Operation {
    std::string service, name;
    std::string text() const { return service + " " + name; }
};

// Every operation a device may ask of the services the game's cloud clients speak to.
std::vector<Operation> deviceOperations() {
    std::vector<Operation> all;
    for (const auto& row : cloud::TokenVendingService::operations()) all.push_back({"token vending", std::string(row.name)});
    for (const auto* row : cloud::db::operations())
        if (row->handler && row->version == cloud::db::nameOf(cloud::db::ApiVersion::v2011).date && !row->deviceMay[0].empty())
            all.push_back({"database", std::string(row->name)});
    for (const auto& row : cloud::QueueService::operations()) all.push_back({"queue", std::string(row.name)});
    for (const auto& row : cloud::PushRelayService::operations()) all.push_back({"push relay", std::string(row.name)});
    return all;
}

// The settings key of each service's address.
const std::pair<const char*, const char*> kServiceAddresses[] = {
    {"token vending", "tokenVendingHost"},
    {"database", "cloudDatabaseEndpoint"},
    {"queue", "cloudQueueEndpoint"},
    {"push relay", "pushRelayURL"},
};

// A kind of failure: an answer of a status (a gateway's page, or the service's own refusal), a
// dropped connection, an answer that never comes, or the service away from the start.
enum class Way { Page, Refusal, Drop, Hang, Away };
struct Failure {
    const char* name;
    Way way;
    int status = 0;
    // What the message says of it besides the operation.
    std::string mark() const { return way == Way::Page || way == Way::Refusal ? "HTTP " + std::to_string(status) : "stopped answering"; }
};
const Failure kFailures[] = {
    {"busy (503)", Way::Page, 503},
    {"too many requests (429)", Way::Page, 429},
    {"a gateway's 502 page", Way::Page, 502},
    {"refused for good (400)", Way::Refusal, 400},
    {"refused for good (403)", Way::Refusal, 403},
    {"a dropped connection", Way::Drop},
    {"an answer that never comes", Way::Hang},
};
const Failure kAway{"away from the start", Way::Away};

// The service's own refusal of `status`, as it words it: body and type.
std::pair<std::string, std::string> refusalOf(const std::string& service, int status) {
    if (service == "database")
        return {Json{{"__type", status == 403 ? "com.amazon.coral.service#AccessDeniedException"
                                               : "com.amazon.coral.validate#ValidationException"},
                     {"message", "refused"}}
                    .dump(),
                "application/x-amz-json-1.0"};
    if (service == "queue")
        return {std::string("<ErrorResponse><Error><Type>Sender</Type><Code>") +
                    (status == 403 ? "AccessDenied" : "InvalidParameterValue") +
                    "</Code><Message>refused</Message></Error></ErrorResponse>",
                "text/xml"};
    if (service == "push relay") return {Json{{"error", "refused"}}.dump(), "application/json"};
    return {"refused\n", "text/plain"};
}

// The steps of a match, in their order, and the line of the match's log from which a failure
// starts there (none: from the start).
struct Step {
    const char* name;
    const char* from;  // a player's event in the match's log
};
const Step kSteps[] = {
    {"the players' start", nullptr},
    {"the match's creation", "match: B {\"event\":\"ready\""},
    {"the turns", "match: A {\"error\":\"\",\"event\":\"created\"}"},
    {"the reports", "\"event\":\"done\""},
};
// Where each step of a message ("turn 1", "the end of the match") lies in that order.
int stepIndex(const std::string& step) {
    if (step == "the players' start") return 0;
    if (step == "the match's creation") return 1;
    if (step == "the reports") return 3;
    return 2;  // the first race, a turn, the end of the match
}

struct Case {
    Operation operation;  // for a service away: only its service
    const Failure* failure;
    const Step* step;
};

std::vector<Case> cases() {
    const bool whole = std::getenv("VANTORO_MATCH_FAULTS") && std::string(std::getenv("VANTORO_MATCH_FAULTS")) == "all";
    std::vector<Case> all;
    const std::vector<Operation> operations = deviceOperations();
    for (const Operation& o : operations)
        for (const Failure& f : kFailures)
            for (const Step& s : kSteps)
                if (whole || (&f == &kFailures[0] && &s == &kSteps[0]) ||
                    (o.service == "database" && o.name == "PutItem" && &s == &kSteps[2]))
                    all.push_back({o, &f, &s});
    for (const auto& [service, key] : kServiceAddresses) all.push_back({{service, ""}, &kAway, &kSteps[0]});
    return all;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.operation.text() << ", " << c.failure->name << ", from " << c.step->name;
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.operation.text() + " " + info.param.failure->name + " from " + info.param.step->name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(info.index);
}

// A port of 127.0.0.1 where nothing listens.
int closedPort() {
    const auto r = testsupport::runPython("import socket\ns = socket.socket()\ns.bind(('127.0.0.1', 0))\nprint(s.getsockname()[1])\n");
    return std::stoi(r.output);
}

// The command line of a process ("" once it is gone: reading it may then fail).
std::string commandLine(pid_t pid) {
    try {
        return testsupport::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    } catch (const std::exception&) {
        return "";
    }
}

// The gateway (support/cloud_gateway.py) in front of `cloud`, with its rules and the operations it
// saw, in the test's folder.
class Gateway {
public:
    Gateway(int cloudPort, const std::filesystem::path& folder) : rules_(folder / "rules.json"), seen_(folder / "seen.txt") {
        const std::string script = std::string(std::getenv("VANTORO_SOURCE_DIR")) + "/tests/support/cloud_gateway.py";
        process_ = ChildProcess::start({"/usr/bin/python3", script, std::to_string(cloudPort), rules_.string(), seen_.string()});
        const auto port = process_.readLine(testsupport::kRealTimeLimit.count());
        port_ = port ? std::stoi(*port) : 0;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool running() const { return port_ > 0; }
    void setRules(const Json& rules) {
        testsupport::writeFile(rules_.string() + ".new", rules.dump());
        std::filesystem::rename(rules_.string() + ".new", rules_);
    }
    // The operations it saw ("service\toperation\tanswer"), with the answers they got.
    std::vector<std::string> seen() const {
        std::vector<std::string> lines;
        std::ifstream file(seen_);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path rules_, seen_;
    ChildProcess process_;
    int port_ = 0;
};

// One match between two new profiles through a gateway.
class GatewayMatch {
public:
    GatewayMatch() : gateway(cloud.port(), folder.path()) {}

    // The settings: the token-vending server, the database, the queues and the relay through
    // the gateway (or `away`'s service at a closed port), resends short.
    std::filesystem::path settings(const std::string& away = "") {
        Json s = Json::object();
        for (const char* key : {"fileServerURL", "makerWebSiteURL"}) s[key] = cloud.url();
        for (const auto& [service, key] : kServiceAddresses)
            s[key] = service == away ? "http://127.0.0.1:" + std::to_string(closedPort()) : gateway.url();
        s["shortLinkServiceURL"] = cloud.url("/");
        s["analyticsServerDomain"] = "";
        s["analyticsServiceURL"] = "";
        s["cloudResendFirstPauseSeconds"] = 0.2;
        s["cloudResendLongestPauseSeconds"] = 1;
        const auto file = folder / "settings.json";
        testsupport::writeFile(file, s.dump());
        return file;
    }
    std::filesystem::path log() const { return a.path() / "Library" / "Logs" / "match.log"; }
    std::string logText() const { return testsupport::readFile(log()); }

    // `vantoro match` run to its end, `during` called while it runs; its output whole, or
    // nothing when it was not whole after a generous wait (a process left holding it).
    std::optional<testsupport::ProcessResult> run(const std::filesystem::path& settings, int stepLimit,
                                                  const std::function<void()>& during = {}) {
        ended_ = false;
        auto match = std::async(std::launch::async, [&] {
            auto result = testsupport::runCommand({program(), "--data-dir", a.path().string(), "--settings", settings.string(),
                                                   "match", "--with", b.path().string(), "--turns", "1", "--step-limit",
                                                   std::to_string(stepLimit)});
            ended_ = true;
            return result;
        });
        if (during) during();
        const bool whole = testsupport::waitUntil(
            [&] { return match.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, std::chrono::minutes(10));
        if (!whole) {
            killLeftovers();  // so that the test can go on
            match.wait();
            return std::nullopt;
        }
        return match.get();
    }
    // Whether `done` came before the match ended (a generous wait).
    bool beforeTheEnd(const std::function<bool()>& done) const {
        bool came = false;
        testsupport::waitUntil([&] { return (came = came || done()) || ended_; }, std::chrono::minutes(5));
        return came;
    }
    // Whether the match's log came to `mark` before the match ended.
    bool logReaches(const std::string& mark) const {
        return beforeTheEnd([&] { return logText().find(mark) != std::string::npos; });
    }
    // Whether the gateway's rule answered a call of `o`.
    bool ruleMet(const Operation& o) const {
        for (const std::string& line : gateway.seen())
            if (line.starts_with(o.service + "\t" + o.name + "\tby rule ")) return true;
        return false;
    }
    // The processes whose command line names this match's profiles.
    std::vector<pid_t> leftovers() const {
        std::vector<pid_t> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string line = commandLine(std::stoi(name));
            if (line.find(a.path().string()) != std::string::npos || line.find(b.path().string()) != std::string::npos)
                found.push_back(std::stoi(name));
        }
        return found;
    }
    void killLeftovers() const {
        for (pid_t pid : leftovers()) ::kill(pid, SIGKILL);
    }

    testsupport::CloudProcess cloud;
    testsupport::TempDir folder, a, b;
    Gateway gateway;

private:
    std::atomic<bool> ended_{false};  // the match's output is whole
};

// The one line of `vantoro match`'s that tells why it ended, without its "vantoro match: ".
std::string endLine(const testsupport::ProcessResult& r) {
    const std::string prefix = "vantoro match: ";
    size_t at = r.output.find(prefix);
    if (at == std::string::npos) return "";
    const size_t end = r.output.find('\n', at);
    return r.output.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size());
}

// Whether a match played to its end, as it printed it.
bool playedToItsEnd(const testsupport::ProcessResult& r) {
    const size_t start = r.output.find("{\n");
    const auto result = start == std::string::npos ? std::nullopt : platform::parseJson(r.output.substr(start, r.output.rfind('}') - start + 1));
    return r.exitCode == 0 && result && result->value("agree", false);
}

class MatchFaults : public ::testing::TestWithParam<Case> {};

TEST_P(MatchFaults, AMatchEndsNamingTheStepTheOperationAndItsLastAnswer) {
    const Case& c = GetParam();
    GatewayMatch m;
    ASSERT_TRUE(m.cloud.running() && m.gateway.running());
    Json rule{{"service", c.operation.service}, {"operation", c.operation.name}};
    switch (c.failure->way) {
        case Way::Page:
            rule.update({{"action", "status"}, {"status", c.failure->status},
                         {"body", "<html><body><h1>" + std::to_string(c.failure->status) + "</h1></body></html>"},
                         {"type", "text/html"}});
            break;
        case Way::Refusal: {
            const auto [body, type] = refusalOf(c.operation.service, c.failure->status);
            rule.update({{"action", "status"}, {"status", c.failure->status}, {"body", body}, {"type", type}});
            break;
        }
        case Way::Drop: rule["action"] = "drop"; break;
        case Way::Hang: rule["action"] = "hang"; break;
        case Way::Away: break;
    }
    // The relay holds a wait 25 s on purpose: one that never ends is told after that.
    const int stepLimit = c.failure->way == Way::Hang && c.operation.service == "push relay" ? kStepLimit + 20 : kStepLimit;
    const auto settings = m.settings(c.failure->way == Way::Away ? c.operation.service : "");
    if (c.failure->way != Way::Away && !c.step->from) m.gateway.setRules(Json::array({rule}));
    const auto r = m.run(settings, stepLimit, [&] {
        if (c.failure->way == Way::Away || !c.step->from) return;
        if (m.logReaches(c.step->from)) m.gateway.setRules(Json::array({rule}));
    });
    ASSERT_TRUE(r) << "a process of the match held its output\n" << m.logText();
    const std::string line = endLine(*r);
    SCOPED_TRACE(r->output + "\n" + m.logText());
    std::printf("%s, %s, from %s: %s\n", c.operation.text().c_str(), c.failure->name, c.step->name,
                line.empty() ? "played to its end" : line.c_str());
    EXPECT_TRUE(m.leftovers().empty()) << "a process of the match was left behind";
    if (playedToItsEnd(*r)) {
        EXPECT_EQ(line, "");
        return;
    }
    EXPECT_EQ(r->exitCode, 1);
    ASSERT_NE(line, "") << "no message";
    // A failure the match never met (its operation not called once it failed) is no cause of its end.
    if (c.failure->way != Way::Away && !m.ruleMet(c.operation)) return;
    EXPECT_GE(stepIndex(line.substr(0, line.find(':'))), stepIndex(c.step->name)) << line;
    EXPECT_NE(line.find(c.operation.text()), std::string::npos) << line;
    EXPECT_NE(line.find(c.failure->mark()), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(EveryOperationEveryFailureEveryStep, MatchFaults, ::testing::ValuesIn(cases()), nameOf);

// A clean match through the gateway: every operation the players asked of the cloud is one of
// the operations above, and it plays to its end.
TEST(MatchThroughAGateway, EveryOperationThePlayersUseIsOneOfTheServicesOwn) {
    GatewayMatch m;
    ASSERT_TRUE(m.cloud.running() && m.gateway.running());
    const auto r = m.run(m.settings(), 300);
    ASSERT_TRUE(r);
    EXPECT_TRUE(playedToItsEnd(*r)) << r->output;
    std::set<std::string> known, used;
    for (const Operation& o : deviceOperations()) known.insert(o.service + "\t" + o.name);
    for (const std::string& line : m.gateway.seen()) {
        const std::string operation = line.substr(0, line.rfind('\t'));
        if (!operation.starts_with("\t")) used.insert(operation);  // the file server's are no part of it
    }
    EXPECT_FALSE(used.empty());
    for (const std::string& operation : used) EXPECT_TRUE(known.count(operation)) << operation;
}

// The last race of a match, whose writes the gateway answers with a 502 page (from the push that
// tells its player of the other's race, after which only it writes the match): its player never says it saw the end of the match (its turn is not in the cloud),
// and the match ends naming that turn and why, not the end of the match.
TEST(MatchThroughAGateway, ALastTurnThatDoesNotReachTheCloudIsNamedAsSuch) {
    GatewayMatch m;
    ASSERT_TRUE(m.cloud.running() && m.gateway.running());
    const Json rule{{"service", "database"}, {"operation", "PutItem"}, {"action", "status"}, {"status", 502},
                    {"body", "<html><body><h1>502 Bad Gateway</h1></body></html>"}, {"type", "text/html"}};
    const auto r = m.run(m.settings(), kStepLimit, [&] {
        if (m.logReaches("match: B {\"event\":\"push\"")) m.gateway.setRules(Json::array({rule}));
    });
    ASSERT_TRUE(r);
    const std::string line = endLine(*r);
    SCOPED_TRACE(r->output + "\n" + m.logText());
    EXPECT_EQ(r->exitCode, 1);
    EXPECT_EQ(line.find("turn 1: B's race did not reach the cloud within " + std::to_string(kStepLimit) + " s: B's turns are not reaching the cloud ("), 0u)
        << line;
    EXPECT_NE(line.find("database PutItem: HTTP 502"), std::string::npos) << line;
    EXPECT_EQ(m.logText().find("match: B {\"event\":\"done\""), std::string::npos) << "B said it saw the end";
}

// The processes of a player: the player itself, its race.
struct Process {
    const char* what;
    int side;  // 0 A, 1 B
    bool race;
};
const Process kProcesses[] = {{"player A", 0, false}, {"player B", 1, false}, {"A's race", 0, true}, {"B's race", 1, true}};

// Every process of a player, stopped (SIGSTOP: it answers nothing) or killed (SIGKILL), once the
// match needs it: the match ends with status 1 naming it, its output ends with it, and no process
// of it is left behind.
TEST(MatchPlayersProcesses, APlayerOrItsRaceStoppedOrKilledEndsTheMatchNamingIt) {
    for (const Process& p : kProcesses)
        for (const int signalNumber : {SIGSTOP, SIGKILL}) {
            SCOPED_TRACE(std::string(p.what) + (signalNumber == SIGSTOP ? " stopped" : " killed"));
            GatewayMatch m;
            ASSERT_TRUE(m.cloud.running() && m.gateway.running());
            const std::filesystem::path profile = (p.side == 0 ? m.a : m.b).path();
            const std::string label = p.side == 0 ? "A" : "B";
            // The player once the match is created (B's once A raced); its race as soon as it runs.
            const std::string mark = p.side == 0 ? "match: A {\"error\":\"\",\"event\":\"created\"}" : "match: A {\"event\":\"raced\"";
            const std::string word = p.race ? "race" : "match-player";
            const std::string inProfile = p.race ? (profile / "Library" / "Caches" / "match-races" / "profile").string() : profile.string();
            bool signalled = false;
            const auto r = m.run(m.settings(), kStepLimit, [&] {
                signalled = m.beforeTheEnd([&] {
                    if (!p.race && m.logText().find(mark) == std::string::npos) return false;
                    for (pid_t pid : m.leftovers()) {
                        std::string line = commandLine(pid);
                        std::replace(line.begin(), line.end(), '\0', ' ');
                        if (line.find(" " + inProfile + " ") != std::string::npos && line.find(" " + word + " ") != std::string::npos)
                            return ::kill(pid, signalNumber) == 0;
                    }
                    return false;
                });
            });
            ASSERT_TRUE(signalled);
            ASSERT_TRUE(r) << "a process of the match held its output";
            EXPECT_EQ(r->exitCode, 1) << r->output;
            const std::string line = endLine(*r);
            std::string named;
            if (signalNumber == SIGSTOP) named = "player " + label + (p.race ? "'s race" : "") + " is stopped";
            else if (p.race) named = label + ": turn 1: the race did not run: it was killed by signal 9";
            else named = "player " + label + " ended early (killed by signal 9";
            EXPECT_NE(line.find(named), std::string::npos) << line;
            EXPECT_TRUE(m.leftovers().empty()) << "a process of the match was left behind";
        }
}

}  // namespace
