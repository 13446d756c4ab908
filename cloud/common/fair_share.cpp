#include "fair_share.h"

#include <algorithm>
#include <cmath>

namespace cloud {

void SharedRate::setRate(double burst, double perSecond) {
    std::lock_guard guard(lock_);
    burst_ = burst;
    perSecond_ = perSecond;
    seconds_ = perSecond > 0 ? burst / perSecond : 1;
    total_ = {0, Clock::now()};
    holders_.clear();
}

double SharedRate::decayed(const Held& held, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - held.at).count();
    return seconds <= 0 ? held.amount : held.amount * std::exp(-seconds / seconds_);
}

std::size_t SharedRate::holdersNow(Clock::time_point now) {
    std::size_t holding = 0;
    for (auto it = holders_.begin(); it != holders_.end();) {
        const double amount = decayed(it->second, now);
        if (amount >= kPart) {
            ++holding;
            ++it;
            continue;
        }
        // Forgotten: what it held no longer counts in the total either.
        total_ = {std::max(0.0, decayed(total_, now) - amount), now};
        it = holders_.erase(it);
    }
    return holding;
}

bool SharedRate::judge(const std::string& holder, double amount, Clock::time_point now) {
    const double total = decayed(total_, now);
    if (total + amount <= burst_) return true;
    const auto found = holders_.find(holder);
    const double held = found == holders_.end() ? 0 : decayed(found->second, now);
    // One that holds none of it is the least of the holders, and is served first: once, whatever
    // the share (the bound divided among more holders than it has units leaves each less than
    // one registration, or less than one turn of a game's writes).
    if (held < kPart) return true;
    // Only past the bound are the holders counted (a walk over those of the last minutes).
    const std::size_t holders = holdersNow(now) + (held >= kPart ? 0 : 1);
    return fairlyHeld(burst_, total + amount, held + amount, holders);
}

bool SharedRate::mayTake(const std::string& holder, double amount) {
    std::lock_guard guard(lock_);
    return judge(holder, amount, Clock::now());
}

void SharedRate::add(const std::string& holder, double amount, Clock::time_point now) {
    if (holders_.size() >= kKept && !holders_.count(holder)) holdersNow(now);
    Held& held = holders_.try_emplace(holder, Held{0, now}).first->second;
    held = {decayed(held, now) + amount, now};
    total_ = {decayed(total_, now) + amount, now};
}

void SharedRate::take(const std::string& holder, double amount) {
    std::lock_guard guard(lock_);
    add(holder, amount, Clock::now());
}

bool SharedRate::takeIfFair(const std::string& holder, double amount) {
    std::lock_guard guard(lock_);
    const auto now = Clock::now();
    if (!judge(holder, amount, now)) return false;
    add(holder, amount, now);
    return true;
}

}  // namespace cloud
