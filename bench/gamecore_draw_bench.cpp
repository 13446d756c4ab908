// Whole frames of the game core: the frame step (clock, particles, physics) and the scene drawn
// with GL ES 1.1 into a headless surface on Mesa's software renderer, finished before the next
// frame as a presented frame would be. A manual clock at 60 frames a second and a seeded random
// source, as the race runner uses.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/util/ZulFileSaver.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/ShopViewController.h"

namespace {

struct Ambiente {
    // Finished levels save the progress file: into a profile of the benchmark's own.
    std::filesystem::path perfilAnterior = platform::Profile::shared().root();
    std::filesystem::path perfil = std::filesystem::temp_directory_path() /
                                   ("vantoro-bench-draw-" + std::to_string(::getpid()));
    platform::UserDefaults preferencias{perfil / "Library" / "Preferences" / "defaults.plist"};
    platform::DeviceProfile aparelhoAnterior = platform::DeviceProfile::current();
    platform::ManualClock relogio{400000000.0};
    platform::RunLoop loop{relogio};
    platform::Random aleatorio{7};
    std::unique_ptr<platform::GlContext> contexto;

    Ambiente(const char* aparelho, int largura, int altura) {
        platform::Profile::setShared(perfil);
        ZulFileSaver::setUserDefaults(&preferencias);
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named(aparelho));
        platform::Clock::setShared(&relogio);
        platform::RunLoop::setMain(&loop);
        GameLogic::setRandom(&aleatorio);
        resetGameCore();
        AppDelegate::resetForTests();
        AppDelegate::shared().playMusic = false;
        contexto = platform::createHeadlessContext(largura, altura);
        if (!contexto || !contexto->bindDrawable()) std::abort();
    }
    ~Ambiente() {
        GameLogic::termina();
        contexto.reset();
        GameLogic::setRandom(nullptr);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        platform::DeviceProfile::setCurrent(aparelhoAnterior);
        ZulFileSaver::setUserDefaults(nullptr);
        platform::Profile::setShared(perfilAnterior);
        std::error_code ec;
        std::filesystem::remove_all(perfil, ec);
    }
    void comeca(int mundo) {
        GameLogic::termina();
        GameLogic::carregaFase(1, mundo);
        GameLogic::touchesBegan();
    }
};

// One iteration is one whole frame of world range(0), level 1: the finger dives for half a
// second and glides for a third, in turn. A level that ends starts again outside the timing.
void frames(benchmark::State& state, const char* aparelho, int largura, int altura) {
    const int mundo = static_cast<int>(state.range(0));
    Ambiente a(aparelho, largura, altura);
    a.comeca(mundo);
    const GameCoreState& s = gameCore();
    long quadro = 0;
    for (auto _ : state) {
        a.relogio.advance(1.0 / 60.0);
        if (quadro % 50 == 0) GameLogic::touchesBegan();
        if (quadro % 50 == 30) GameLogic::touchesEnded();
        ++quadro;
        GameLogic::drawFrame(nullptr);
        a.contexto->present();
        if (s.chegouNoFimDaFase || s.gameState == kGameStateTerminado) {
            state.PauseTiming();
            a.comeca(mundo);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = frames a second");
}

void BM_Frame1136x640(benchmark::State& state) { frames(state, "phone4", 1136, 640); }
void BM_Frame2048x1536(benchmark::State& state) { frames(state, "pad", 2048, 1536); }

}  // namespace

BENCHMARK(BM_Frame1136x640)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame2048x1536)->DenseRange(1, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
