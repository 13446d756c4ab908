/*
 * Times named operations and folds each duration into running figures, without keeping the single
 * measurements. Starts and finishes run as tasks on one serial queue, so a finish queued after its
 * start finds the unit already started. The mutex guards the map, which the reading and clearing
 * calls also use from their callers' threads.
 */
#include "services/analytics/PerformanceManager.h"

#include "platform/core/clock.h"

PerformanceUnit::PerformanceUnit(double median, int repetitions, double max, double min)
    : average(median), numberOfRepetitions(repetitions), max(max), min(min) {}

void PerformanceUnit::started() { timeStarted = platform::Clock::shared().now(); }

void PerformanceUnit::finished() {
    const double elapsed = platform::Clock::shared().now() - timeStarted;
    // A finish without a start finds timeStarted at 0 and changes no figures; nor does an elapsed
    // time of zero or less.
    if (timeStarted > 1 && elapsed > 0) {
        lastStep = elapsed;
        adjustAverage(elapsed);
        adjustMax(elapsed);
        adjustMin(elapsed);
    }
    timeStarted = 0;
}

void PerformanceUnit::adjustAverage(double elapsed) {
    const int n = numberOfRepetitions;
    numberOfRepetitions = n + 1;
    // Running mean without the old values: average 2 over 3 runs and a new 6 give 6/4 + 2*3/4 = 3.
    average = elapsed / (n + 1) + average * n / (n + 1);
}

void PerformanceUnit::adjustMax(double elapsed) {
    // Zero or less means that no duration is recorded yet.
    if (max <= 0 || max < elapsed) max = elapsed;
}

void PerformanceUnit::adjustMin(double elapsed) {
    if (min <= 0 || min > elapsed) min = elapsed;
}

void PerformanceUnit::encode(platform::ArchiveEncoder& encoder) const {
    encoder.encodeDouble("timeStarted", timeStarted);
    encoder.encodeDouble("lastStep", lastStep);
    encoder.encodeDouble("average", average);
    encoder.encodeInt("numberOfRepetitions", numberOfRepetitions);
    encoder.encodeDouble("max", max);
    encoder.encodeDouble("min", min);
}

PerformanceManager& PerformanceManager::sharedPerformanceManager() {
    static auto* manager = new PerformanceManager();
    return *manager;
}

void PerformanceManager::startMeasure(const std::string& name) {
    queue_.async([this, name] {
        std::shared_ptr<PerformanceUnit> unit;
        {
            std::lock_guard lock(lock_);
            auto& slot = performanceDictionary[name];
            if (!slot) slot = std::make_shared<PerformanceUnit>();
            unit = slot;
        }
        unit->started();
    });
}

void PerformanceManager::finishMeasure(const std::string& name, bool OnlyInDebug) {
    queue_.async([this, name] {
        std::lock_guard lock(lock_);
        auto it = performanceDictionary.find(name);
        if (it != performanceDictionary.end()) it->second->finished();
    });
}

std::optional<PerformanceUnit> PerformanceManager::unitNamed(const std::string& name) {
    // Drain before locking: the queued tasks take lock_ themselves, so waiting for them while
    // holding it would never end.
    queue_.drain();
    std::lock_guard lock(lock_);
    auto it = performanceDictionary.find(name);
    if (it == performanceDictionary.end()) return std::nullopt;
    return *it->second;
}

void PerformanceManager::removeAllMeasures() {
    queue_.drain();
    std::lock_guard lock(lock_);
    performanceDictionary.clear();
}
