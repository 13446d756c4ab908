// The game's own art and its faults (see art.h).
#include "platform/gfx/art.h"

#include <mutex>
#include <set>
#include <utility>

#include "platform/core/log.h"

namespace platform {
namespace {

// The mutex guards the other three members. `kept` is never emptied, so a picture is reported once
// per run.
struct Faults {
    std::mutex mutex;
    std::set<std::string> kept;     // every picture kept this run, taken or not
    std::vector<ArtFault> waiting;  // not taken yet
    std::function<void()> listener;
};

Faults& faults() {
    static auto* all = new Faults();
    return *all;
}

// A second fault for the same picture is dropped, even with another reason.
void keep(ArtFault fault) {
    Faults& f = faults();
    std::function<void()> tell;
    {
        std::lock_guard lock(f.mutex);
        if (!f.kept.insert(fault.picture).second) return;
        logf("art: %s", describeArtFault(fault).c_str());
        f.waiting.push_back(std::move(fault));
        // Copied under the lock but called after it is released, so the listener can call
        // takeArtFaults without deadlocking on the mutex.
        tell = f.listener;
    }
    if (tell) tell();
}

}  // namespace

Image loadArt(const std::string& name, float scale, bool* doubled) {
    bool twice = false;
    const std::optional<std::filesystem::path> path = imageResourcePath(name, scale, twice);
    // Written before the missing-file return, so the caller's flag is set on failure too.
    if (doubled) *doubled = twice;
    if (!path) {
        keep({name, "it is missing from the game's files"});
        return {};
    }
    std::string why;
    Image image = loadPng(*path, &why);
    if (image.empty()) keep({path->string(), why.empty() ? "it is not a picture" : why});
    return image;
}

std::vector<ArtFault> takeArtFaults() {
    Faults& f = faults();
    std::lock_guard lock(f.mutex);
    // Empties the queue but leaves `kept` alone, so a taken fault does not come back.
    return std::exchange(f.waiting, {});
}

void setArtFaultListener(std::function<void()> listener) {
    Faults& f = faults();
    std::lock_guard lock(f.mutex);
    // Faults already waiting do not call the new listener; an empty function turns the calls off.
    f.listener = std::move(listener);
}

std::string describeArtFault(const ArtFault& fault) {
    return "the game's picture " + fault.picture + " cannot be read: " + fault.why;
}

}  // namespace platform
