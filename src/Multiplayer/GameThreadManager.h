// GameThreadManager: the named serial background queues of multiplayer work. Each name gets one
// GameThreadUnit, made on first use: a queue that runs its operations one at a time, in the
// order they were added, except that an operation waits while one of its dependencies has not
// finished (another waiting operation of the same queue may then run first). A dependency may
// be an operation of another queue: addDependencyFrom makes every operation waiting in a queue
// at that moment wait for the given one.
//
//   auto& threads = GameThreadManager::sharedGameThreadManager();
//   auto envio = threads.addBlock([] { ... }, "GameSyncronizerSendPointsThreadId");
//   threads.addDependencyFrom(envio, "GameSyncronizerThreadId");
//
// Names in use: "GameSyncronizerThreadId" (the synchroniser's general queue, shared with the
// ranking) and "GameSyncronizerSendPointsThreadId" (its send-points queue). A missing or empty
// name is the default unit, which holding and releasing never touch. Units live as long as the
// process. Any thread.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One piece of work for a queue.
class GameOperation {
public:
    explicit GameOperation(std::function<void()> block) : block_(std::move(block)) {}
    static std::shared_ptr<GameOperation> make(std::function<void()> block) {
        return std::make_shared<GameOperation>(std::move(block));
    }
    void addDependency(std::shared_ptr<GameOperation> operation);
    bool isFinished() const;

private:
    friend class GameThreadUnit;
    bool isReady() const;  // every dependency finished (under the queues' lock)

    std::function<void()> block_;
    std::vector<std::shared_ptr<GameOperation>> dependencies_;
    bool finished_ = false;
};

class GameThreadUnit {
public:
    static constexpr float kPrioridadePadrao = 1.0f;
    static constexpr float kPrioridadeForaDoIntervalo = 0.2f;

    explicit GameThreadUnit(float operationPriority = kPrioridadePadrao);
    ~GameThreadUnit();
    GameThreadUnit(const GameThreadUnit&) = delete;
    GameThreadUnit& operator=(const GameThreadUnit&) = delete;

    void addOperation(std::shared_ptr<GameOperation> operation);
    // Makes every operation now waiting (not the one running) wait for `operation`.
    void addDependencyToWaiting(const std::shared_ptr<GameOperation>& operation);
    void suspend();
    void resume();
    bool isSuspended() const;
    // Blocks until nothing is waiting or running (not while suspended with work held).
    void waitUntilAllOperationsAreFinished();

    // Stored only: nothing applies it to the queue. Outside 0..1 it is stored as 0.2.
    void setOperationPriority(float priority);
    float getOperationPriority() const;
    void setCanSuspend(bool canSuspend);
    bool canSuspend() const;

private:
    void loop();

    std::vector<std::shared_ptr<GameOperation>> waiting_;
    bool running_ = false;
    bool suspended_ = false;
    bool stopping_ = false;
    float priority_;
    bool maySuspend_ = true;
    std::unique_ptr<std::thread> thread_;
};

class GameThreadManager {
public:
    static GameThreadManager& sharedGameThreadManager();

    GameThreadUnit& getOperationById(const std::string& name);
    void addBlock(std::shared_ptr<GameOperation> operation, const std::string& name);
    // Wraps the block as an operation, adds it and returns it.
    std::shared_ptr<GameOperation> addBlock(std::function<void()> block, const std::string& name);
    void addDependencyFrom(const std::shared_ptr<GameOperation>& operation, const std::string& name);
    void setThreadPriority(const std::string& name, float priority);
    void setCanSuspendThread(bool canSuspend, const std::string& name);
    // Holds every named unit that may be suspended (nothing calls it in the game).
    void isGoingToGame();
    // Releases every named unit.
    void isGoingBackToMenu();
    static std::unique_ptr<GameThreadUnit> initializeNewQueue();

    bool isInGame() const;

private:
    GameThreadManager();

    std::unique_ptr<GameThreadUnit> defaultThread_;
    std::map<std::string, std::unique_ptr<GameThreadUnit>> operationsQueueDictionary_;
    bool isInGame_ = false;
    mutable std::mutex lock_;  // the table of units
};
