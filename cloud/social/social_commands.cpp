// `vantoro-cloud social list|add-user|befriend`: the social service's users from the command
// line, also while the server runs (they share the store's file).
#include <charconv>
#include <cstdio>

#include "common/cloud_text.h"
#include "social_service.h"

namespace cloud {

namespace {

constexpr const char* kSocialUsage =
    "usage: vantoro-cloud social list [--data-dir D]\n"
    "       vantoro-cloud social add-user NAME... [--id ID] [--game] [--data-dir D]\n"
    "       vantoro-cloud social befriend ID ID... [--data-dir D]\n";

// Returns 2 for wrong usage, which scripts can tell from the 1 that socialCommand returns when the
// store or an operation fails.
int misused(const std::string& message) {
    std::fprintf(stderr, "vantoro-cloud social: %s\n%s", message.c_str(), kSocialUsage);
    return 2;
}

// Accepts a whole positive decimal number. Eighteen digits fit into 64 bits whatever they are;
// "12x" fails because parsing stops before the end, and "-5" and "0" fail the last test. As 0 is
// never returned, socialCommand can use it for "no id given".
std::optional<std::int64_t> idOf(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.size() > 18 || error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

}  // namespace

// Reads and checks all the words before it opens the store, so a misused command changes nothing.
// The words must come without --data-dir, which the loop below would refuse as an unknown option.
int socialCommand(const std::filesystem::path& dataDir, const std::vector<std::string>& words) {
    if (words.empty()) return misused("which command?");
    const std::string& command = words[0];
    std::vector<std::string> plain;
    std::int64_t id = 0;
    bool game = false;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--game" && command == "add-user") {
            game = true;
        } else if (words[i] == "--id" && command == "add-user") {
            // The ++i consumes the number, so it is not taken for a name afterwards. An --id at
            // the end of the line has no number and is refused.
            const auto given = i + 1 < words.size() ? idOf(words[++i]) : std::nullopt;
            if (!given) return misused("--id: a number of 1 to 18 digits");
            id = *given;
        } else if (words[i].starts_with("--")) {
            return misused("unknown option " + words[i]);
        } else {
            plain.push_back(words[i]);
        }
    }
    if (command != "list" && command != "add-user" && command != "befriend")
        return misused("unknown command " + command);
    // An id can belong to one user only, so add-user with --id takes exactly one name: "add-user
    // Ann Ben" passes, "add-user Ann Ben --id 5" does not. Befriending needs two ids at least.
    const bool enough = command == "list"       ? plain.empty()
                        : command == "add-user" ? !plain.empty() && (id == 0 || plain.size() == 1)
                                                : plain.size() >= 2;
    if (!enough) return misused("wrong words for " + command);
    std::vector<std::int64_t> ids;
    // Every id is converted before the first friendship is made, so a typing error in the last one
    // does not leave the command half done.
    if (command == "befriend") {
        for (const std::string& word : plain) {
            const auto user = idOf(word);
            if (!user) return misused("befriend takes user ids");
            ids.push_back(*user);
        }
    }

    CloudStore store;
    SocialService social(store, SocialCredentials::kDefaultTokenLifetime);
    std::string error;
    // The order matters: prepare works on the store and runs only if open succeeded. Both report
    // through the same error text.
    if (!store.open(dataDir, &error, command == "list") || !social.prepare(&error)) {
        std::fprintf(stderr, "vantoro-cloud: %s\n", error.c_str());
        return 1;
    }
    if (command == "list") {
        platform::Json everything = social.data().dump();
        everything["liveTokens"] = social.credentials().liveTokens();
        std::printf("%s\n", listing(everything).c_str());
        return 0;
    }
    if (command == "add-user") {
        // One user a name, one JSON line each; the first refusal ends the command.
        for (const std::string& name : plain) {
            // An id of 0 is passed on when none was given. After a refusal, nothing here takes
            // back the users added for earlier names.
            const auto user = social.data().addUser(name, id, game, &error);
            if (!user) {
                std::fprintf(stderr, "vantoro-cloud social: %s\n", error.c_str());
                return 1;
            }
            std::printf("%s\n",
                        listing(platform::Json{{"id", std::to_string(user->id)}, {"name", user->name}, {"isAppUser", game}},
                                -1)
                            .c_str());
        }
        return 0;
    }
    // The first user befriends each of the others.
    for (size_t i = 1; i < ids.size(); ++i) {
        if (!social.data().befriend(ids[0], ids[i], &error)) {
            std::fprintf(stderr, "vantoro-cloud social: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace cloud
