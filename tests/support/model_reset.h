// The models' shared state put back without the application delegate or anything above it: the
// parts of a game reset (support/game_reset.h) that lie below the delegate, in the same order.
// resetGame puts the delegate and the multiplayer flow back between the two halves below; a test
// of a library below the delegate that needs none calls resetModels. Linked as test_model_reset,
// which reaches multiplayer and the libraries below it, no further.
#pragma once

namespace testsupport {

// The parts of the game a reset puts back; a fixture leaves out what it must keep.
enum class GamePart : unsigned {
    // The game core's per-level state, and no level table.
    GameCore = 1u << 0,
    // A new application delegate (over a new store, with its achievements and a new social
    // module), the presentation guard, the penguin offer's counts and the push registration.
    Delegate = 1u << 1,
    // The multiplayer flow and its screens.
    MultiplayerFlow = 1u << 2,
    // Multiplayer's configuration, game-session logic, games, poor-player indicators, random
    // games and ranking lists, and the synchroniser's first synchronisation.
    MultiplayerGames = 1u << 3,
    // The multiplayer database of the current profile (opened again when next asked for).
    MultiplayerStore = 1u << 4,
    // The cloud client's credentials and token vending, and the cloud clock's skew.
    Cloud = 1u << 5,
    // The social module, its guests and the player's Game Center name.
    Social = 1u << 6,
    // The achievements (the delegate puts them back itself).
    Achievements = 1u << 7,
    // The ads controller and the promotional notifications' handler (the delegate holds the
    // ads controller: a reset that keeps the delegate keeps them too).
    AdsAndPromos = 1u << 8,
    // The remote configuration.
    RemoteConfig = 1u << 9,
    // The A/B tests (read again from their file, as a start does).
    ABTests = 1u << 10,
    Everything = (1u << 11) - 1,
};

constexpr GamePart operator|(GamePart a, GamePart b) {
    return static_cast<GamePart>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr GamePart operator&(GamePart a, GamePart b) {
    return static_cast<GamePart>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr GamePart operator~(GamePart a) {
    return static_cast<GamePart>(~static_cast<unsigned>(a)) & GamePart::Everything;
}

struct GameReset {
    GamePart parts = GamePart::Everything;
    // A device of its own: a new device identifier before the guests are put back, so a guest
    // of an earlier test (whose games stay in a shared cloud) is not this test's.
    bool newDevice = false;
    // The new delegate's shop kept out of play: its price request withdrawn (a new store) and
    // the achievements made again without it, for tests that wait for no store.
    bool shopAside = false;
};

// The parts that go before the delegate: a new device, the game core, the achievements.
void resetModelsBeforeDelegate(const GameReset& reset);
// The parts that go after the multiplayer flow: multiplayer's games, its database and the cloud
// client, the social module, the ads and promotions, the remote configuration, the A/B tests and,
// with shopAside, the store and the achievements once more.
void resetModelsAfterFlow(const GameReset& reset);
// Both halves, one after the other: every part of `reset` but the delegate and the flow.
void resetModels(const GameReset& reset = {});

}  // namespace testsupport
