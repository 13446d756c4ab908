// Signing a seeded player of vantoro-cloud's social service in for the benchmarks, as the game
// signs in (without a browser: the account's link on the sign-in page is followed at once, then
// the code is exchanged for a token).
#pragma once
#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"

namespace benchsupport {

// The access token of the seeded user `user` of the cloud on `port`.
inline std::optional<std::string> socialSignIn(int port, std::int64_t user) {
    httplib::Client client("127.0.0.1", port);
    const std::string verifier = platform::base64UrlEncode(std::string(32, static_cast<char>('a' + user % 26)));
    const std::string challenge = platform::base64UrlEncode(platform::sha256(verifier));
    const std::string pick = "/dialog/oauth/pick?client_id=000000000000000&redirect_uri=vantoro%3A%2F%2Fauthorize"
                             "&response_type=code&state=bench&code_challenge_method=S256&code_challenge=" +
                             challenge + "&user=" + std::to_string(user);
    const auto picked = client.Get(pick.c_str());
    if (!picked || picked->status != 302) return std::nullopt;
    const std::string location = picked->get_header_value("Location");
    const size_t code = location.find("code=");
    if (code == std::string::npos) return std::nullopt;
    const std::string codeText = location.substr(code + 5, location.find('&', code) - code - 5);
    const auto token = client.Post("/graph/oauth/access_token",
                                   httplib::Params{{"grant_type", "authorization_code"},
                                                   {"code", codeText},
                                                   {"redirect_uri", "vantoro://authorize"},
                                                   {"client_id", "000000000000000"},
                                                   {"code_verifier", verifier}});
    if (!token || token->status != 200) return std::nullopt;
    const size_t at = token->body.find("\"access_token\":\"");
    if (at == std::string::npos) return std::nullopt;
    return token->body.substr(at + 16, token->body.find('"', at + 16) - at - 16);
}

}  // namespace benchsupport
