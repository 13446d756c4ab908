// Whole frames of the game core: the frame step (clock, particles, physics) and the scene drawn
// with GL ES 1.1 on Mesa's software renderer, finished before the next frame as a presented
// frame would be. The scene is drawn where the game draws it, into the game view's framebuffer
// (a texture of the screen's size), and also straight into the headless surface. A manual
// clock at 60 frames a second and a seeded random source, as the race runner uses.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "gamecore/EAGLView.h"
#include "gamecore_environment.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/ui/screen_metrics.h"

namespace {

// Where a frame is drawn: the game view's framebuffer, or the surface itself.
enum class Target { GameView, Surface };

// The game core's environment plus a device, a headless GL context of the device's size and,
// for frames drawn as the game draws them, a game view over the whole screen (two pixels a
// point).
struct Environment : GameEnvironment {
    platform::DeviceProfile aparelhoAnterior = platform::DeviceProfile::current();
    platform::ScreenMetrics telaAnterior = platform::ScreenMetrics::current();
    std::unique_ptr<platform::GlContext> contexto;
    std::unique_ptr<EAGLView> visao;

    Environment(const char* aparelho, int largura, int altura, Target destino) {
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::named(aparelho));
        platform::ScreenMetrics tela = telaAnterior;
        tela.scale = 2;
        tela.size = {largura / tela.scale, altura / tela.scale};
        platform::ScreenMetrics::setCurrent(tela);
        contexto = platform::createHeadlessContext(largura, altura);
        if (!contexto || !contexto->bindDrawable()) std::abort();
        if (destino == Target::GameView) {
            visao = std::make_unique<EAGLView>(tela.bounds());
            visao->setContext(contexto.get());
        }
    }
    ~Environment() {
        GameLogic::termina();  // while the context still holds the level's textures and buffers
        visao.reset();
        contexto.reset();
        platform::ScreenMetrics::setCurrent(telaAnterior);
        platform::DeviceProfile::setCurrent(aparelhoAnterior);
    }
    // The game view's framebuffer is made once the level's textures are (the game core's
    // first names are taken as its own until then) and bound, as the game screen binds it.
    void comeca(int mundo) {
        GameEnvironment::comeca(mundo, 1);
        liga();
    }
    void liga() {
        if (visao && !visao->setFramebuffer()) std::abort();
    }
    // Finishes the frame as the screen would show it.
    void apresenta() {
        if (visao) visao->presentFramebuffer();
        contexto->present();
        liga();
    }
};

// Frames measured: the first ten seconds of the race at 60 frames a second, the same frames
// however fast they are drawn (a run timed to a length instead would measure only the opening
// of the slower worlds, whose camera starts far out, and further into the faster ones).
constexpr int kQuadros = 600;

// One iteration is one whole frame of world range(0), level 1: the finger dives for half a
// second and glides for a third, in turn. A level that ends starts again outside the timing.
void frames(benchmark::State& state, const char* aparelho, int largura, int altura, Target destino) {
    const int mundo = static_cast<int>(state.range(0));
    Environment a(aparelho, largura, altura, destino);
    a.comeca(mundo);
    const GameCoreState& s = gameCore();
    long quadro = 0;
    for (auto _ : state) {
        a.relogio.advance(1.0 / 60.0);
        if (quadro % 50 == 0) GameLogic::touchesBegan();
        if (quadro % 50 == 30) GameLogic::touchesEnded();
        ++quadro;
        GameLogic::drawFrame(nullptr);
        a.apresenta();
        if (s.chegouNoFimDaFase || s.gameState == kGameStateTerminado) {
            state.PauseTiming();
            a.comeca(mundo);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = frames a second");
}

void BM_Frame1136x640(benchmark::State& state) { frames(state, "phone4", 1136, 640, Target::GameView); }
void BM_Frame2048x1536(benchmark::State& state) { frames(state, "pad", 2048, 1536, Target::GameView); }
void BM_FrameIntoTheSurface1136x640(benchmark::State& state) { frames(state, "phone4", 1136, 640, Target::Surface); }
void BM_FrameIntoTheSurface2048x1536(benchmark::State& state) { frames(state, "pad", 2048, 1536, Target::Surface); }

}  // namespace

BENCHMARK(BM_Frame1136x640)->DenseRange(1, 6)->Iterations(kQuadros)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame2048x1536)->DenseRange(1, 6)->Iterations(kQuadros)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameIntoTheSurface1136x640)->DenseRange(1, 6)->Iterations(kQuadros)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameIntoTheSurface2048x1536)->DenseRange(1, 6)->Iterations(kQuadros)->Unit(benchmark::kMillisecond)->UseRealTime();
