// The social service: a small social network for the game to sign in to, with users, friends,
// pictures, app requests and wall posts (social_store.h), its programming interface under
// /graph (social_graph.h), its sign-in and dialog pages under /dialog (social_dialogs.h), and the
// `vantoro-cloud social ...` commands. Its state lives in the cloud's store; a fresh store is
// seeded with the users README.md names.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "store/cloud_store.h"
#include "social_credentials.h"
#include "social_dialogs.h"
#include "social_graph.h"
#include "social_store.h"
#include "http/http_server.h"


namespace cloud {

class SocialService {
public:
    SocialService(CloudStore& store, double tokenLifetimeSeconds)
        : data_(store), credentials_(store, tokenLifetimeSeconds) {}

    bool prepare(std::string* error) { return credentials_.prepare(error) && data_.prepare(error); }
    void registerRoutes(HttpServer& server) {
        graph_.registerRoutes(server);
        dialogs_.registerRoutes(server);
    }

    // The server's own address, for the links the service answers.
    void setBaseUrl(const std::string& base) { graph_.setBaseUrl(base); }

    SocialStore& data() { return data_; }
    SocialCredentials& credentials() { return credentials_; }
    SocialGraph& graph() { return graph_; }
    SocialDialogs& dialogs() { return dialogs_; }

private:
    SocialStore data_;
    SocialCredentials credentials_;
    SocialGraph graph_{data_, credentials_};
    SocialDialogs dialogs_{data_, credentials_};
};

// `vantoro-cloud social WORDS...` on the data folder:
//   list                          everything but credentials, as JSON
//   add-user NAME... [--id ID] [--game]
//                                 new users (ids: the next free ones; --id with one name only),
//                                 each printed as a JSON line
//   befriend ID ID...             makes the first user a friend of each of the others
// Returns the exit code: 0 done, 1 refused (the reason on standard error), 2 misused.
int socialCommand(const std::filesystem::path& dataDir, const std::vector<std::string>& words);

}  // namespace cloud
