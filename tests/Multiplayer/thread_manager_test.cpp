// The named background queues: one unit a name, the default unit, priorities, order, a
// dependency across queues (waiting work held, later work not), holding and releasing.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "Multiplayer/GameThreadManager.h"
#include "support/wait_until.h"

namespace {

// Every test works on the one shared manager, so what a test leaves behind reaches the next: names
// carry the test's own name and TearDown ends any hold. Blocks record their steps in `ordem` from
// the queues while the test reads it, so both sides go through `mutex`.
class ThreadManager : public ::testing::Test {
protected:
    // A name of this test's own (units live as long as the process).
    std::string nome(const std::string& sufixo) {
        // In the first test, "a" becomes "OneUnitANameAndTheDefaultUnitForNoName.a".
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." + sufixo;
    }
    void anota(const std::string& passo) {
        std::lock_guard trava(mutex);
        ordem.push_back(passo);
    }
    // Returns a copy made under the lock, so a comparison works on a fixed snapshot while blocks
    // may still be adding steps.
    std::vector<std::string> vista() {
        std::lock_guard trava(mutex);
        return ordem;
    }
    // Releases the units even when a test ends while they are held; otherwise later tests would
    // start in the held state.
    void TearDown() override { GameThreadManager::sharedGameThreadManager().isGoingBackToMenu(); }

    GameThreadManager& m = GameThreadManager::sharedGameThreadManager();
    std::mutex mutex;
    std::vector<std::string> ordem;
};

TEST_F(ThreadManager, OneUnitANameAndTheDefaultUnitForNoName) {
    EXPECT_EQ(&m.getOperationById(nome("a")), &m.getOperationById(nome("a")));
    EXPECT_NE(&m.getOperationById(nome("a")), &m.getOperationById(nome("b")));
    EXPECT_EQ(&m.getOperationById(""), &m.getOperationById(""));
    m.isGoingToGame();
    EXPECT_TRUE(m.isInGame());
    EXPECT_FALSE(m.getOperationById("").isSuspended()) << "holding never touches the default unit";
    EXPECT_TRUE(m.getOperationById(nome("a")).isSuspended());
    m.isGoingBackToMenu();
    EXPECT_FALSE(m.isInGame());
    EXPECT_FALSE(m.getOperationById(nome("a")).isSuspended());

    // Values outside 0 to 1 are stored as 0.2 (1.5 and -1 here), while both ends of the range are
    // kept as given.
    for (auto [dado, guardado] : std::vector<std::pair<float, float>>{{1.5f, 0.2f}, {-1.0f, 0.2f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.1f, 0.1f}}) {
        m.setThreadPriority(nome("a"), dado);
        EXPECT_EQ(m.getOperationById(nome("a")).getOperationPriority(), guardado) << dado;
    }
}

TEST_F(ThreadManager, WorkRunsInOrderAndWaitingWorkWaitsForADependencyOfAnotherQueue) {
    const std::string geral = nome("geral"), envio = nome("envio");
    std::promise<void> abreGeral, abreEnvio, g1Comecou;
    // A plain future can only be moved; the shared one can be copied into the blocks that wait on
    // it.
    auto portaGeral = abreGeral.get_future().share(), portaEnvio = abreEnvio.get_future().share();
    m.addBlock([&, portaGeral] { g1Comecou.set_value(); portaGeral.wait(); anota("g1"); }, geral);
    g1Comecou.get_future().wait();  // g1 runs: only work still waiting takes the dependency
    m.addBlock([&] { anota("g2"); }, geral);
    m.addBlock([&] { anota("g3"); }, geral);
    auto b = m.addBlock([&, portaEnvio] { portaEnvio.wait(); anota("B"); }, envio);
    // B is still shut behind its gate here, so it cannot finish before g2 and g3 have taken the
    // dependency.
    m.addDependencyFrom(b, geral);
    m.addBlock([&] { anota("g4"); }, geral);  // added afterwards: does not wait for B

    abreGeral.set_value();
    // g4 runs while g2 and g3 wait for B.
    testsupport::waitUntil([&] { return vista().size() >= 2; });
    EXPECT_EQ(vista(), (std::vector<std::string>{"g1", "g4"}));
    EXPECT_FALSE(b->isFinished());
    abreEnvio.set_value();
    // B's gate is open by now; g2 and g3 follow B, so the second wait covers the whole order.
    m.getOperationById(envio).waitUntilAllOperationsAreFinished();
    m.getOperationById(geral).waitUntilAllOperationsAreFinished();
    EXPECT_EQ(vista(), (std::vector<std::string>{"g1", "g4", "B", "g2", "g3"}));

    // A dependency on an empty queue holds nothing, also not work added later.
    std::promise<void> nunca;
    // This block stays unfinished until `nunca` is set below, so "livre" can only appear if the
    // empty queue really holds nothing.
    auto presa = m.addBlock([f = nunca.get_future().share()] { f.wait(); }, nome("presa"));
    m.addDependencyFrom(presa, nome("vazia"));
    m.addBlock([&] { anota("livre"); }, nome("vazia"));
    m.getOperationById(nome("vazia")).waitUntilAllOperationsAreFinished();
    EXPECT_EQ(vista().back(), "livre");
    nunca.set_value();
    m.getOperationById(nome("presa")).waitUntilAllOperationsAreFinished();
}

TEST_F(ThreadManager, HoldingSuspendsOnlyTheUnitsThatMaySuspend) {
    const std::string presa = nome("presa"), livre = nome("livre");
    m.setCanSuspendThread(false, livre);
    // The result is not needed: the call makes the unit known to the manager before the hold
    // begins.
    m.getOperationById(presa);
    m.isGoingToGame();
    m.addBlock([&] { anota("presa"); }, presa);
    m.addBlock([&] { anota("livre"); }, livre);
    // Waits for the free queue only; waiting for the held one before the release would never
    // return.
    m.getOperationById(livre).waitUntilAllOperationsAreFinished();
    EXPECT_EQ(vista(), std::vector<std::string>{"livre"});
    EXPECT_TRUE(m.getOperationById(presa).isSuspended());
    m.isGoingBackToMenu();
    m.getOperationById(presa).waitUntilAllOperationsAreFinished();
    EXPECT_EQ(vista(), (std::vector<std::string>{"livre", "presa"}));
}

}  // namespace
