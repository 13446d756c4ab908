// One profile, one program: how a run of `vantoro` takes its profile before it loads anything.
//
// A window (the game, `play`, `open`) takes the profile's lock. When another game has it, the
// window hands itself to that game through the link socket instead (the other game comes to
// the front, or takes the link given to `open`) and ends; nothing of this run touches the
// profile. A headless command (`race`, `shot`) waits a bounded time for the profile to be free
// and then refuses with a clear error, unless it was told to work on a copy of the profile.
// A lock left by a process that died never blocks (see ProfileLock). A window asked to end by a
// signal while it waits (see quit_signals.h) stops waiting and ends.
// Depends on: platform storage (profile, profile lock), services (link socket), host (the quit signals).
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class ProfileLock;
}

// The exit status of a run refused because its profile is in use (EX_TEMPFAIL: try again later).
inline constexpr int kExitProfileInUse = 75;

// A new temporary folder holding the profile at `root`: its folders and regular files, not its
// lock, socket or logs (an empty folder for a profile not made yet). Nothing when that fails
// (the message is on standard error). The caller removes it.
std::optional<std::filesystem::path> temporaryCopyOfProfile(const std::filesystem::path& root);

class ProfileClaim {
public:
    ProfileClaim();
    ~ProfileClaim();  // releases the lock; removes the copy
    ProfileClaim(ProfileClaim&&) noexcept;
    ProfileClaim& operator=(ProfileClaim&&) noexcept;

    // A window's claim. `handOver` is what goes to a game already running with the profile: a
    // link, or the request to come to the front. Waits up to `waitSeconds` for that game (or for
    // a headless command to finish).
    static ProfileClaim forWindow(const std::string& handOver, double waitSeconds);
    // `handOver` given to a game running with the profile, taking nothing: the exit status of
    // the run when the game answered (it took it, or refused it with a message on standard
    // error) or listens without saying within `waitSeconds` (at least a couple of seconds) that
    // it has it (kExitProfileInUse, with a message; the game drops it), nothing when no game
    // listens.
    // Unless `lastTry`, a game that does not answer in time gives nothing either (try again).
    static std::optional<int> handOverToRunningGame(const std::string& handOver, double waitSeconds, bool lastTry = true);
    // A headless command's claim: waits up to `waitSeconds` for the profile; with `useCopy` the
    // command runs on a temporary copy of it instead (the shared profile is switched to it).
    static ProfileClaim forCommand(const std::string& command, double waitSeconds, bool useCopy);

    // Set when the run must end now with this status (the message is already on standard error
    // or, for a hand-over, standard output).
    std::optional<int> exitStatus;

private:
    template <class WhileBusy, class AtDeadline>
    void waitForLock(double waitSeconds, WhileBusy whileBusy, AtDeadline atDeadline);

    std::unique_ptr<platform::ProfileLock> lock_;
    std::optional<std::filesystem::path> copy_;
};
