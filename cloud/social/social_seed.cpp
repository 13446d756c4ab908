/*
 * Holds the fixed users and friendships that SocialStore::seed() writes into a store not yet
 * marked as seeded. Both lists are built on first use and shared by reference afterwards.
 */
#include "social_seed.h"

namespace cloud {

// A user's place here sets both the id and the number the friendships use, so a name put in the
// middle shifts everyone after it.
const std::vector<SeedUser>& seedUsers() {
    static const std::vector<SeedUser> users = {
        {"alice", true},    {"Anna", true},   {"avery", false},  {"Ben", true},     {"B", false},
        {"Carla", true},    {"chris", false}, {"Dmitri", true},  {"Dana", false},   {"Emma", true},
        {"Eli", false},     {"Fatima", true}, {"Gustavo", false}, {"Hana", true},   {"Ivan", false},
        {"Jules", true},    {"Kai", false},   {"Lena", true},    {"Maria da Silva Santos", false},
        {"Nora", true},     {"Omar", false},  {"Priya", true},   {"Quinn", false},  {"Rosa", true},
        {"Sven", false},    {"Tom\xc3\xa1s", true}, {"Uma", false}, {"Yusuf", false}, {"Zoe", true},
        {"z", true},
    };
    return users;
}

// Each pair is listed once; befriendLocked() writes both directions. Positions must stay below the
// number of users, here 30.
const std::vector<std::pair<int, int>>& seedFriendships() {
    static const std::vector<std::pair<int, int>> pairs = [] {
        std::vector<std::pair<int, int>> out;
        for (int friendOfAlice = 1; friendOfAlice <= 25; ++friendOfAlice) out.emplace_back(0, friendOfAlice);  // Anna .. Tomás
        const std::pair<int, int> more[] = {
            {1, 3}, {1, 2},  {1, 9},  {3, 5},  {3, 29}, {3, 28}, {3, 26},  // Anna, Ben
            {28, 29}, {28, 27}, {26, 27}, {7, 11}, {13, 15}, {17, 19}, {21, 23},
        };
        out.insert(out.end(), std::begin(more), std::end(more));
        return out;
    }();
    return pairs;
}

}  // namespace cloud
