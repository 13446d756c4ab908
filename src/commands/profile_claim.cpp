// How a run takes its profile (see profile_claim.h).
#include "commands/profile_claim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/host/quit_signals.h"
#include "platform/services/link_socket.h"
#include "platform/storage/profile.h"
#include "platform/storage/profile_lock.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kRetry = std::chrono::milliseconds(100);
// The least time a running game is given to say it has a line: its socket's thread says so at
// once, even while the game is busy, on a loaded machine too.
constexpr double kLeastReceiptSeconds = 2;

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::string inUseBy(long holder) {
    return holder > 0 ? "another vantoro (process " + std::to_string(holder) + ")" : "another vantoro";
}

}  // namespace

std::optional<fs::path> temporaryCopyOfProfile(const fs::path& root) {
    std::string pattern = (fs::temp_directory_path() / "vantoro-profile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "vantoro: cannot make a folder for a copy of the profile\n");
        return std::nullopt;
    }
    const fs::path copy = pattern;
    std::error_code ec;
    if (!fs::exists(root, ec) && !ec) return copy;  // a profile not made yet: nothing to copy
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path relative = it->path().lexically_relative(root);
        if (relative == "Library/Logs") {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code kind;
        if (it->is_directory(kind)) {
            fs::create_directories(copy / relative, kind);
        } else if (it->is_regular_file(kind) && relative != fs::path(platform::ProfileLock::fileIn(".").filename())) {
            fs::create_directories((copy / relative).parent_path(), kind);
            fs::copy_file(it->path(), copy / relative, kind);
        }
        if (kind) ec = kind;
    }
    if (ec) {
        std::fprintf(stderr, "vantoro: cannot copy the profile %s: %s\n", root.c_str(), ec.message().c_str());
        fs::remove_all(copy, ec);
        return std::nullopt;
    }
    return copy;
}

ProfileClaim::ProfileClaim() = default;
ProfileClaim::ProfileClaim(ProfileClaim&&) noexcept = default;
ProfileClaim& ProfileClaim::operator=(ProfileClaim&&) noexcept = default;

ProfileClaim::~ProfileClaim() {
    lock_.reset();
    if (copy_) {
        std::error_code ec;
        fs::remove_all(*copy_, ec);
    }
}

// Takes the profile's lock, or waits for it, a try every tenth of a second. Each time it is busy
// `whileBusy` is asked whether to stop waiting; at the deadline `atDeadline` is told who holds
// it. A profile nobody can lock (read-only) is used as it is: nothing can be kept in it either.
template <class WhileBusy, class AtDeadline>
void ProfileClaim::waitForLock(double waitSeconds, WhileBusy whileBusy, AtDeadline atDeadline) {
    const fs::path root = platform::Profile::shared().root();
    const auto deadline = deadlineAfter(waitSeconds);
    for (;;) {
        platform::ProfileLock::Outcome outcome;
        long holder = 0;
        lock_ = platform::ProfileLock::tryAcquire(root, &outcome, &holder);
        if (outcome != platform::ProfileLock::Outcome::Busy || whileBusy()) return;
        if (Clock::now() >= deadline) {
            atDeadline(inUseBy(holder));
            exitStatus = kExitProfileInUse;
            return;
        }
        std::this_thread::sleep_for(kRetry);
    }
}

std::optional<int> ProfileClaim::handOverToRunningGame(const std::string& handOver, double waitSeconds, bool lastTry) {
    const fs::path root = platform::Profile::shared().root();
    std::string why;
    switch (platform::deliverToRunningGame(root / "vantoro.sock", handOver, &why, std::max(waitSeconds, kLeastReceiptSeconds))) {
        case platform::LinkDelivery::Taken:
            if (handOver == platform::kBringToFrontRequest)
                std::printf("vantoro: the game is already running with the profile %s; it has come to the front\n",
                            root.c_str());
            else
                std::printf("vantoro: the game running with the profile %s took the link\n", root.c_str());
            return 0;
        case platform::LinkDelivery::Held:
            std::printf("vantoro: the game running with the profile %s holds the link%s%s\n", root.c_str(),
                        why.empty() ? "" : ": ", why.c_str());
            return 0;
        case platform::LinkDelivery::Refused:
            // With the game's reason when it told one.
            std::fprintf(stderr, "vantoro: the game running with the profile %s did not take %s%s%s\n", root.c_str(),
                         handOver == platform::kBringToFrontRequest ? "the request to come to the front" : "the link",
                         why.empty() ? "" : ": ", why.c_str());
            return 1;
        case platform::LinkDelivery::NoAnswer:
            // The game dropped the line as its opener left: a later try hands it over again.
            if (!lastTry) return std::nullopt;
            std::fprintf(stderr, "vantoro: the profile %s is in use by another vantoro, which does not answer; try again when it has ended\n",
                         root.c_str());
            return kExitProfileInUse;
        case platform::LinkDelivery::NoGame: break;  // starting, or a headless command
    }
    return std::nullopt;
}

ProfileClaim ProfileClaim::forWindow(const std::string& handOver, double waitSeconds) {
    ProfileClaim claim;
    const fs::path root = platform::Profile::shared().root();
    // The whole wait, for the game's answer and for the profile, ends `waitSeconds` from now.
    const auto deadline = deadlineAfter(waitSeconds);
    // Tried in turns of a few seconds, so that a signal that asks the game to end is heard
    // between them (a game that does not answer drops each try's line).
    auto handedOver = [&] {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        claim.exitStatus = handOverToRunningGame(handOver, std::min(left, kLeastReceiptSeconds), left <= kLeastReceiptSeconds);
        return claim.exitStatus.has_value();
    };
    // A signal that asked the game to end stops the wait: the run ends before it began.
    auto askedToEnd = [&] {
        if (platform::quitSignal() == 0) return false;
        claim.exitStatus = 0;
        return true;
    };
    // Whatever listens on the profile's socket takes the link first, holding the profile or not.
    if (askedToEnd() || handedOver()) return claim;
    claim.waitForLock(std::chrono::duration<double>(deadline - Clock::now()).count(),
                      [&] { return askedToEnd() || handedOver(); }, [&](const std::string& holder) {
        std::fprintf(stderr, "vantoro: the profile %s is in use by %s, which does not answer; try again when it has ended\n",
                     root.c_str(), holder.c_str());
    });
    return claim;
}

ProfileClaim ProfileClaim::forCommand(const std::string& command, double waitSeconds, bool useCopy) {
    ProfileClaim claim;
    const fs::path root = platform::Profile::shared().root();
    if (useCopy) {
        claim.copy_ = temporaryCopyOfProfile(root);
        if (!claim.copy_) {
            claim.exitStatus = 1;
            return claim;
        }
        platform::Profile::setShared(*claim.copy_);
        platform::Profile::shared().ensureFolders();
        return claim;
    }
    claim.waitForLock(waitSeconds, [] { return false; }, [&](const std::string& holder) {
        std::fprintf(stderr,
                     "vantoro %s: the profile %s is in use by %s; try again when it has ended, or add "
                     "--profile-copy to work on a copy of it\n",
                     command.c_str(), root.c_str(), holder.c_str());
    });
    return claim;
}
