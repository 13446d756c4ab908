// Whole frames of the game core: the frame step (clock, particles, physics) and the scene drawn
// with GL ES 1.1 into a headless surface on Mesa's software renderer, finished before the next
// frame as a presented frame would be. A manual clock at 60 frames a second and a seeded random
// source, as the race runner uses.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "gamecore_environment.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"

namespace {

// The game core's environment plus a device and a headless GL context of the device's size.
struct Ambiente : AmbienteDoJogo {
    platform::DeviceProfile aparelhoAnterior = platform::DeviceProfile::current();
    std::unique_ptr<platform::GlContext> contexto;

    Ambiente(const char* aparelho, int largura, int altura) {
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named(aparelho));
        contexto = platform::createHeadlessContext(largura, altura);
        if (!contexto || !contexto->bindDrawable()) std::abort();
    }
    ~Ambiente() {
        GameLogic::termina();  // while the context still holds the level's textures and buffers
        contexto.reset();
        platform::DeviceProfile::setCurrent(aparelhoAnterior);
    }
    void comeca(int mundo) { AmbienteDoJogo::comeca(mundo, 1); }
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
