// Bounds that many holders share, kept as fair schedulers keep them (max-min fairness), so that
// no crowd of holders takes a bound from a player who does what the game does.
//
// While what all holders hold together stays within the bound, any of them takes more. Once it
// is reached, a holder takes more only while its own part stays within its fair share, the bound
// divided among the holders that hold part of it now (itself among them): those above their
// share are refused, and one under it is served even past the bound. Where something kept must
// be pushed out instead (pushes kept for a receiver, analytics of all applications), the holder
// that holds the most loses its oldest. So a crowd of new identities takes from a player no more
// than the player's share, however many they are; what they hold together passes the bound by at
// most the shares of those that came once it was reached: about the bound again when they are
// as many as those that reached it, and then the bound divided among all of them for each one
// more (`fairlyHeld` says it exactly). The bounds that protect the disk (what the database and
// a queue keep in all, and the database's reserve) are not shared so: they refuse everyone.
//
// kSharedBounds lists every bound of the cloud that is kept so, with its setting and its
// holders; the services name the setting from it in their refusals. The server's threads are
// shared by turns rather than by parts refused past a share: a request waiting for one takes its
// turn round-robin by client address, then by device (cloud/http/handler_turns.h).
#pragma once
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cloud {

// Whether a holder may hold `held` of a bound that the holders (`holders` of them, it among
// them) would then hold `total` of together: while the total stays within the bound, yes; past
// it, while its own part stays within the bound divided among the holders.
inline bool fairlyHeld(double bound, double total, double held, std::size_t holders) {
    return total <= bound || held <= bound / static_cast<double>(holders == 0 ? 1 : holders);
}

// Who shares a bound.
enum class SharedBy {
    addresses,           // the client addresses that take it now (their devices together)
    newDevices,          // the devices new here (registered less than --new-device-seconds ago)
    devicesOfAnAddress,  // the devices of one client address
    sendersAddresses,    // the senders' client addresses, and within one the senders (devices)
    applications,        // the analytics' application keys
};

// A bound shared by many holders.
struct SharedBound {
    std::string_view name;     // what it bounds
    std::string_view setting;  // the option that sets it ("" for a fixed one)
    SharedBy holders;
    bool pushesOut;            // past it the holder that holds the most loses its oldest (else: refused)
    bool ageMatters;           // devices new here and those a day old are held to it differently
};

enum class Shared : std::size_t {
    registrations,
    accounts,
    newDeviceWrites,
    addressItems,
    addressMessages,
    addressReceives,
    pushesWithoutDevice,
    parkedPushes,
    strangersPushes,
    devicePushes,
    analytics,
};

inline constexpr SharedBound kSharedBounds[] = {
    {"new devices registered a minute", "--registrations-per-minute", SharedBy::addresses, false, false},
    {"accounts made on the social service (ten at once, one every six seconds)", "", SharedBy::addresses, false, false},
    {"what new devices write to the database a second", "--new-devices-write-rate", SharedBy::newDevices, false, true},
    {"the database's bytes kept by the items of one address", "--address-bytes", SharedBy::devicesOfAnAddress, false,
     true},
    {"the messages of one address waiting on the random-opponent exchange", "--address-messages",
     SharedBy::devicesOfAnAddress, false, false},
    {"the messages one address receives from the random-opponent exchange a day", "--address-receives",
     SharedBy::devicesOfAnAddress, false, false},
    {"the pushes kept for a player without a device (20)", "", SharedBy::sendersAddresses, true, false},
    {"the pushes kept for all players without a device", "--parked-pushes", SharedBy::sendersAddresses, true, false},
    {"the pushes strangers keep for a device (50)", "", SharedBy::sendersAddresses, true, false},
    {"the pushes kept for a device (100)", "", SharedBy::sendersAddresses, true, false},
    {"the analytics kept of all applications", "--analytics-bytes", SharedBy::applications, true, false},
};

constexpr const SharedBound& sharedBound(Shared which) { return kSharedBounds[static_cast<std::size_t>(which)]; }

// A rate many holders share (the new devices' writes, the cloud's registrations): what a holder
// took comes back as time passes, each holder's part shrinking by the same fraction (to 1/e in
// `burst` / `perSecond` seconds), so that once `burst` is held the holders together take
// `perSecond` a second, as a token bucket of that burst and rate would let them; a take is judged
// by fairlyHeld over what they hold now. A holder holds part of it while it holds half a unit
// or more (a kilobyte, a registration); one that holds none is served once whatever its share,
// so that however many holders take the bound, a new one gets its first registration, account or
// turn (their sum passes the bound by one take for each holder that came past it). Any thread.
class SharedRate {
public:
    SharedRate(double burst, double perSecond) { setRate(burst, perSecond); }

    // Before serving.
    void setRate(double burst, double perSecond);
    double burst() const { return burst_; }
    double perSecond() const { return perSecond_; }
    // Whether `holder` may take `amount` now.
    bool mayTake(const std::string& holder, double amount);
    // Counts `amount` taken by `holder` (a take judged before its size was known may pass the share).
    void take(const std::string& holder, double amount);
    // Both at once: whether it was taken.
    bool takeIfFair(const std::string& holder, double amount);

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        double amount;
        Clock::time_point at;
    };
    static constexpr double kPart = 0.5;           // the least a holder of part of it holds
    static constexpr std::size_t kKept = 4096;     // holders kept before those under kPart are forgotten

    // What `held` holds at `now`.
    double decayed(const Held& held, Clock::time_point now) const;
    // The holders that hold part of it now, after forgetting those that no longer do.
    std::size_t holdersNow(Clock::time_point now);
    bool judge(const std::string& holder, double amount, Clock::time_point now);
    void add(const std::string& holder, double amount, Clock::time_point now);

    std::mutex lock_;
    double burst_ = 0, perSecond_ = 0, seconds_ = 1;  // seconds_: the time a part shrinks to 1/e in
    Held total_{0, Clock::now()};
    std::unordered_map<std::string, Held> holders_;
};

}  // namespace cloud
