// PerformanceManager: named time measurements of the game's operations ("OpenApp", database,
// cloud and screen work): each name keeps its last, average, longest and shortest duration.
// Starts and finishes are queued, one at a time, on the manager's own queue; nothing reads or
// sends the results but tests. Any thread.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/serial_queue.h"
#include "platform/storage/archivable.h"

class PerformanceUnit : public platform::Archivable {
public:
    PerformanceUnit() = default;
    PerformanceUnit(double median, int repetitions, double max, double min);

    void started();   // timeStarted = now
    void finished();  // folds the elapsed time in when the unit was started
    void adjustAverage(double elapsed);
    void adjustMax(double elapsed);
    void adjustMin(double elapsed);

    std::string className() const override { return "PerformanceUnit"; }
    void encode(platform::ArchiveEncoder& encoder) const override;

    double timeStarted = 0;  // reference seconds; 0 while not running
    double lastStep = 0;
    double average = 0;
    int numberOfRepetitions = 0;
    double max = -1.0;
    double min = -1.0;
};

// Times the scope it lives in under `name`, on the shared manager.
class PerformanceMeasure;

class PerformanceManager {
public:
    static PerformanceManager& sharedPerformanceManager();

    void startMeasure(const std::string& name);
    // The flag changes nothing.
    void finishMeasure(const std::string& name, bool OnlyInDebug);

    // A copy of the unit of that name once the queued work has run, or nothing (tests).
    std::optional<PerformanceUnit> unitNamed(const std::string& name);
    // Forgets every unit (tests).
    void removeAllMeasures();

private:
    PerformanceManager() = default;

    platform::SerialQueue queue_{"PerformanceManager"};
    std::mutex lock_;  // performanceDictionary
    std::map<std::string, std::shared_ptr<PerformanceUnit>> performanceDictionary;
};

class PerformanceMeasure {
public:
    explicit PerformanceMeasure(std::string name) : name_(std::move(name)) {
        PerformanceManager::sharedPerformanceManager().startMeasure(name_);
    }
    ~PerformanceMeasure() { PerformanceManager::sharedPerformanceManager().finishMeasure(name_, true); }
    PerformanceMeasure(const PerformanceMeasure&) = delete;
    PerformanceMeasure& operator=(const PerformanceMeasure&) = delete;

private:
    std::string name_;
};
