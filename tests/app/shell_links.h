// What the tests of links in real game processes share: the settings that point the game at a
// real vantoro-cloud (its social service and the test opener too, for a sign-in on the page), a
// player of that cloud made as a player's game makes one, and the matches the cloud keeps.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "support/cloud_process.h"
#include "support/temp_dir.h"

namespace shelltest {

// The settings that point the game at `cloud`, written into `scratch`; the program's words
// with them. With `social`, the social service is the cloud's and its sign-in page opens in the
// test opener (tests/support/social_opener.py), which the game runs; no other browser opens.
std::vector<std::string> gameOfTheCloud(const std::string& program, const testsupport::TempDir& scratch,
                                        testsupport::CloudProcess& cloud, bool social = false);

// A player of the cloud, made as a player's game makes one (`vantoro match-player` signs the
// profile's guest in): its id.
std::string playerOfTheCloud(const std::vector<std::string>& vantoro, const std::filesystem::path& profile,
                             const std::string& name);

// The cloud's matches with player `id`: the other player's id of each.
std::vector<std::string> opponentsOf(testsupport::CloudProcess& cloud, const std::string& id);

}  // namespace shelltest
