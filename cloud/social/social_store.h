// What the social service knows, kept in the cloud's SQLite store (tables social_*): users with
// numeric ids, names, square pictures and whether they play the game; friendships (both ways);
// app requests and the people each user has sent one to; wall posts. Every call takes the
// store's lock for its statements, so the request threads and the command-line tools may use
// it at once.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bounded_queries.h"
#include "store/cloud_store.h"
#include "platform/data/json.h"
#include "social_fql.h"

namespace cloud {

struct SocialUser {
    std::int64_t id = 0;
    std::string name;
    bool isAppUser = false;
};

struct AppRequest {
    std::int64_t requestId = 0;
    SocialUser from, to;
    std::string appId, message;
    std::optional<std::string> data;
    double created = 0;  // seconds since 1970
};

struct WallPost {
    std::int64_t author = 0, wall = 0;
    std::string appId, name, caption, description, link, picture;
};

class SocialStore {
public:
    // Ids of the users the service makes: 15 digits, as the social network's ids look.
    static constexpr std::int64_t kFirstUserId = 100000000000001;
    static constexpr size_t kMaxNameBytes = 64;

    explicit SocialStore(CloudStore& store) : store_(store) {}

    // Creates the tables and, the first time ever, seeds the users of README.md.
    bool prepare(std::string* error);

    std::optional<SocialUser> user(std::int64_t id);
    std::vector<SocialUser> users();
    // Friends of `id` in SQLite's byte order of their names.
    std::vector<SocialUser> friendsOf(std::int64_t id);
    bool areFriends(std::int64_t a, std::int64_t b);
    std::optional<std::string> picture(std::int64_t id);

    // Why `name` cannot be a user's name once trimmed (empty, longer than 64 bytes, or refused by
    // nameProblem), as a sentence; "" when it can.
    static std::string nameRefusal(std::string_view name);
    // A new user named `name` (trimmed; refused as nameRefusal says) with the id
    // `id`, or the next free id when `id` is 0. Its picture is drawn at once. Nothing, with the
    // reason in `error`, when the name or id is refused or taken.
    std::optional<SocialUser> addUser(std::string_view name, std::int64_t id, bool isAppUser, std::string* error);
    bool befriend(std::int64_t a, std::int64_t b, std::string* error);
    void markAppUser(std::int64_t id);

    // One request from `sender` to each recipient (one request id shared by all); 0 on failure.
    std::int64_t sendRequests(std::int64_t sender, const std::string& appId, const std::vector<std::int64_t>& recipients,
                              const std::string& message, const std::optional<std::string>& data);
    // Requests to `recipient`, newest first, at most `limit`.
    std::vector<AppRequest> requestsTo(std::int64_t recipient, std::int64_t limit);
    // Deletes the request `requestId` addressed to `recipient`. False when there is none.
    bool deleteRequest(std::int64_t recipient, std::int64_t requestId);
    // Everyone `sender` has ever sent a request to (requests deleted or not).
    std::vector<std::int64_t> formerRecipients(std::int64_t sender);

    // The new post's id, 0 on failure.
    std::int64_t addPost(const WallPost& post);

    // The work one query may do: instructions of SQLite's virtual machine (about a tenth of a
    // second), far more than any of the game's queries needs.
    static constexpr std::int64_t kQuerySteps = 20'000'000;
    enum class QueryProblem { failed, tooMuchWork };
    // Runs a translated query on a connection of its own, without the store's lock, stopped past
    // kQuerySteps; its rows as JSON objects (ids as numbers), the picture column made from
    // `pictureBase` + "/<id>/picture?type=square".
    std::variant<platform::OrderedJson, QueryProblem> query(const fql::Translation& translation,
                                                           const std::string& pictureBase);

    // Everything but credentials, for `vantoro-cloud social list`.
    platform::Json dump();

private:
    bool seed(std::string* error);
    std::optional<SocialUser> addUserLocked(std::string_view name, std::int64_t id, bool isAppUser, std::string* error);
    bool befriendLocked(std::int64_t a, std::int64_t b);

    CloudStore& store_;
    std::once_flag queriesMade_;
    std::unique_ptr<BoundedQueries> queries_;
};

// Seconds since 1970 as "2024-05-01T12:00:00+0000".
std::string socialTimeText(double seconds);

}  // namespace cloud
