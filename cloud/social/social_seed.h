// The users a new social service starts with (README.md names them): about thirty people whose
// names begin with most letters, in both cases, with one-letter names among them, and "alice",
// who has 25 friends, some playing the game and some not.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace cloud {

struct SeedUser {
    const char* name;
    bool isAppUser;
};

// In id order: the first is SocialStore::kFirstUserId, each next one 1 more.
const std::vector<SeedUser>& seedUsers();
// Friendships as positions in seedUsers() (0 is the first user).
const std::vector<std::pair<int, int>>& seedFriendships();

}  // namespace cloud
