/*
 * Runs blocks in the background, one thread per queue, with dependencies that may cross queues. A
 * block added by name joins the end of that queue's waiting list; the queue's thread takes the
 * first operation whose dependencies have finished, runs it with the lock released, then marks it
 * finished and wakes the other queues. The state of queues and operations sits behind one shared
 * mutex. The table of names has its own lock, taken before the shared one wherever both are held;
 * the opposite order could deadlock.
 */
#include "Multiplayer/GameThreadManager.h"

#include <algorithm>
#include <condition_variable>

#include "platform/core/caller_queue.h"

namespace {

// One lock and one signal for every queue: an operation finishing in one queue may let waiting
// work of another queue start.
std::mutex& filas() {
    // Never deleted, so a queue thread still running while the process exits does not meet a
    // destroyed mutex.
    static auto* m = new std::mutex();
    return *m;
}
std::condition_variable& mudou() {
    static auto* c = new std::condition_variable();
    return *c;
}

}  // namespace

// An operation that depended on itself would never become ready, so that case is dropped along
// with null. Longer cycles are not detected; callers must not build one.
void GameOperation::addDependency(std::shared_ptr<GameOperation> operation) {
    if (!operation || operation.get() == this) return;
    std::lock_guard trava(filas());
    dependencies_.push_back(std::move(operation));
}

bool GameOperation::isFinished() const {
    std::lock_guard trava(filas());
    return finished_;
}

// Reads finished_ directly because the caller already holds the lock; isFinished() would lock the
// same non-recursive mutex again. No dependencies counts as ready.
bool GameOperation::isReady() const {
    return std::all_of(dependencies_.begin(), dependencies_.end(), [](const auto& d) { return d->finished_; });
}

GameThreadUnit::GameThreadUnit(float operationPriority) {
    setOperationPriority(operationPriority);
    thread_ = std::make_unique<std::thread>([this] { loop(); });
}

// Clearing suspended_ lets held work run, and the thread ends only once waiting_ is empty, so the
// join lasts until the queued operations have run. It must not be reached from the unit's own
// thread, which cannot join itself.
GameThreadUnit::~GameThreadUnit() {
    {
        std::lock_guard trava(filas());
        stopping_ = true;
        suspended_ = false;
    }
    mudou().notify_all();
    thread_->join();
}

void GameThreadUnit::loop() {
    // Answers to requests made from this queue come back to it (the social module's requests).
    platform::CallerQueue::declareThreadQueue([this](std::function<void()> work) {
        addOperation(GameOperation::make(std::move(work)));
    });
    std::unique_lock trava(filas());
    while (true) {
        std::shared_ptr<GameOperation> proxima;
        // The test also takes the operation, so choosing and removing are one step under the lock.
        // With A waiting on an unfinished dependency and B behind it, B is taken and A keeps its
        // place at the front.
        mudou().wait(trava, [&] {
            if (stopping_ && waiting_.empty()) return true;
            if (suspended_) return false;
            auto it = std::find_if(waiting_.begin(), waiting_.end(), [](const auto& op) { return op->isReady(); });
            if (it == waiting_.end()) return false;
            proxima = *it;
            waiting_.erase(it);
            return true;
        });
        if (!proxima) return;  // stopping with nothing left
        running_ = true;
        // The block may add operations or dependencies itself, which needs this lock, and other
        // queues go on meanwhile.
        trava.unlock();
        if (proxima->block_) proxima->block_();
        trava.lock();
        proxima->finished_ = true;
        // Others may still hold the operation as a dependency. The captures are destroyed under
        // the lock, so their destructors must not call into the queues.
        proxima->block_ = nullptr;  // what the block held is released now
        running_ = false;
        mudou().notify_all();
    }
}

void GameThreadUnit::addOperation(std::shared_ptr<GameOperation> operation) {
    if (!operation) return;
    {
        std::lock_guard trava(filas());
        waiting_.push_back(std::move(operation));
    }
    mudou().notify_all();
}

void GameThreadUnit::addDependencyToWaiting(const std::shared_ptr<GameOperation>& operation) {
    if (!operation) return;
    std::lock_guard trava(filas());
    for (auto& esperando : waiting_)
        if (esperando != operation) esperando->dependencies_.push_back(operation);
}

void GameThreadUnit::suspend() {
    std::lock_guard trava(filas());
    suspended_ = true;
}

void GameThreadUnit::resume() {
    {
        std::lock_guard trava(filas());
        suspended_ = false;
    }
    mudou().notify_all();
}

bool GameThreadUnit::isSuspended() const {
    std::lock_guard trava(filas());
    return suspended_;
}

// An operation must not call this on its own queue: running_ stays true until its block returns,
// so the wait would never end.
void GameThreadUnit::waitUntilAllOperationsAreFinished() {
    std::unique_lock trava(filas());
    mudou().wait(trava, [&] { return (waiting_.empty() || suspended_) && !running_; });
}

void GameThreadUnit::setOperationPriority(float priority) {
    std::lock_guard trava(filas());
    // Both ends are accepted: 1.0 is kept, 1.5 becomes 0.2, and so does NaN, which fails both
    // comparisons.
    priority_ = priority >= 0.0f && priority <= 1.0f ? priority : kPrioridadeForaDoIntervalo;
}

float GameThreadUnit::getOperationPriority() const {
    std::lock_guard trava(filas());
    return priority_;
}

void GameThreadUnit::setCanSuspend(bool canSuspend) {
    std::lock_guard trava(filas());
    maySuspend_ = canSuspend;
}

bool GameThreadUnit::canSuspend() const {
    std::lock_guard trava(filas());
    return maySuspend_;
}

GameThreadManager::GameThreadManager() : defaultThread_(initializeNewQueue()) {}

GameThreadManager& GameThreadManager::sharedGameThreadManager() {
    static auto* manager = new GameThreadManager();
    return *manager;
}

std::unique_ptr<GameThreadUnit> GameThreadManager::initializeNewQueue() { return std::make_unique<GameThreadUnit>(); }

GameThreadUnit& GameThreadManager::getOperationById(const std::string& name) {
    std::lock_guard trava(lock_);
    if (name.empty()) return *defaultThread_;
    // A new name gets an empty pointer here, filled below. The returned reference outlives the
    // lock because the table holds units by pointer and erases none.
    auto& unidade = operationsQueueDictionary_[name];
    if (!unidade) unidade = initializeNewQueue();
    return *unidade;
}

void GameThreadManager::addBlock(std::shared_ptr<GameOperation> operation, const std::string& name) {
    getOperationById(name).addOperation(std::move(operation));
}

std::shared_ptr<GameOperation> GameThreadManager::addBlock(std::function<void()> block, const std::string& name) {
    auto operacao = GameOperation::make(std::move(block));
    addBlock(operacao, name);
    return operacao;
}

void GameThreadManager::addDependencyFrom(const std::shared_ptr<GameOperation>& operation, const std::string& name) {
    getOperationById(name).addDependencyToWaiting(operation);
}

void GameThreadManager::setThreadPriority(const std::string& name, float priority) {
    getOperationById(name).setOperationPriority(priority);
}

void GameThreadManager::setCanSuspendThread(bool canSuspend, const std::string& name) {
    getOperationById(name).setCanSuspend(canSuspend);
}

// A block already running is not interrupted; suspending only stops the unit from taking its next
// operation.
void GameThreadManager::isGoingToGame() {
    std::lock_guard trava(lock_);
    isInGame_ = true;
    for (auto& [nome, unidade] : operationsQueueDictionary_)
        if (unidade->canSuspend()) unidade->suspend();
}

void GameThreadManager::isGoingBackToMenu() {
    std::lock_guard trava(lock_);
    isInGame_ = false;
    for (auto& [nome, unidade] : operationsQueueDictionary_) unidade->resume();
}

bool GameThreadManager::isInGame() const {
    std::lock_guard trava(lock_);
    return isInGame_;
}
