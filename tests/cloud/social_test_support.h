// Helpers of the social service's tests: a real vantoro-cloud, the test opener
// (tests/support/social_opener.py, run with Debian's python3) standing in for the browser, and
// the Graph requests a game makes, with their answers read as JSON.
#pragma once
#include <httplib.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"

namespace socialtest {

inline constexpr const char* kAppId = "000000000000000";
inline constexpr const char* kAlice = "100000000000001";  // 25 friends
inline constexpr const char* kAnna = "100000000000002";
inline constexpr const char* kBen = "100000000000004";
inline constexpr const char* kAvery = "100000000000003";  // not Ben's friend

struct Pkce {
    std::string verifier, challenge;
};
Pkce newPkce();

// The sign-in page's address for this state and challenge; `more` adds or replaces parameters.
std::string signInUrl(const testsupport::CloudProcess& cloud, const std::string& state, const std::string& challenge,
                      const std::vector<std::pair<std::string, std::string>>& more = {});

// Runs the opener on `url` with these environment variables (VANTORO_OPENER_*); without
// VANTORO_OPENER_GAME it prints the vantoro:// link it reached.
testsupport::ProcessResult runOpener(const std::string& url, const std::map<std::string, std::string>& environment = {});
std::filesystem::path openerScript();

// The parameters of a link's query, percent-decoded.
std::map<std::string, std::string> linkParameters(const std::string& link);

// A Graph request's status and body read as JSON (null when it is not JSON).
struct Answer {
    int status = 0;
    platform::Json json;
    std::string body;
    std::string contentType;
};
Answer graph(const testsupport::CloudProcess& cloud, const std::string& method, const std::string& path,
             const httplib::Params& params = {});

// Signs `account` (an id or name) in through the page and the opener, and exchanges the code:
// the access token (empty, with a test failure, when anything went wrong).
std::string signIn(const testsupport::CloudProcess& cloud, const std::string& account);
// A one-time dialog ticket bought with `token`.
std::string dialogTicket(const testsupport::CloudProcess& cloud, const std::string& token);
// A dialog page's address: "/dialog/" + `dialog` with the redirect, state and ticket, then `more`.
std::string dialogUrl(const testsupport::CloudProcess& cloud, const std::string& dialog, const std::string& ticket,
                      const std::string& state, const std::vector<std::pair<std::string, std::string>>& more);

// `vantoro-cloud social list` read as JSON.
platform::Json socialList(testsupport::CloudProcess& cloud);

}  // namespace socialtest
