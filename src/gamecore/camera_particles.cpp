// What the drawing step changes in the game state: the particle motion that runs before the
// physics (snow, boost trail, boost rings) and the camera (look-ahead, lowest ground ahead,
// the opening move that starts the race clock, zoom). The scene's drawing, which runs the
// camera update, is scene_drawing.cpp; the penguin's pose is penguin_sprites.cpp.
#include <algorithm>
#include <cmath>

#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/random.h"

namespace {

int aleatorio20() { return static_cast<int>(GameLogic::random().next32() % 20); }

// The penguin's trail parked out of view.
void estacionaRastros(BoostParticles& p) {
    for (int k = 0; k < kParticulas; ++k) {
        p.rastros[k].x = -static_cast<float>(k % 50) * 0.1f;
        p.rastros[k].y = -2.0f - static_cast<float>(aleatorio20() - 10) / 100.0f;
    }
}

}  // namespace

void GameLogic::moveParticulas(double dt, double agora) {
    GameCoreState& s = gameCore();
    // 1. Snow drifts and falls; a flake below the screen re-enters at the top. Flake k
    //    drifts with entry k mod 10: the ten steps of this frame are worked out once.
    double passoX[10], passoY[10];
    for (int j = 0; j < 10; ++j) {
        passoX[j] = dt * s.velocidadesDosFlocos[j].x;
        passoY[j] = dt * (s.velocidadesDosFlocos[j].y - 0.3f);
    }
    for (int bloco = 0; bloco < kParticulas; bloco += 10) {
        Vec2* flocos = s.sFlocosDeNeve + bloco;
        for (int j = 0; j < 10; ++j) {
            flocos[j].x = static_cast<float>(flocos[j].x + passoX[j]);
            flocos[j].y = static_cast<float>(flocos[j].y + passoY[j]);
        }
    }
    for (Vec2& floco : s.sFlocosDeNeve) {
        if (floco.y < -1.0f) floco.y = s.tetoDaNeve;
    }
    BoostParticles& p = s.impulsoPinguim;
    // 2. Four seconds after the last burst the trail is parked.
    if (p.contadorDeRastros != 0 && agora - s.lastExplosionTime > 4.0) {
        p.contadorDeRastros = 0;
        p.contadorDeAneis = 0;
        estacionaRastros(p);
    }
    // 3. Trail: stars stream backwards from the penguin for three seconds.
    const int rastros = std::min(50 * p.contadorDeRastros, kParticulas);
    const bool emitindo = agora - s.lastExplosionTime < 3.0;
    for (int k = 0; k < rastros; ++k) {
        Vec2& estrela = p.rastros[k];
        const Vec2 vel = s.velocidadesDosRastros[k % 10];
        estrela.x = static_cast<float>(estrela.x + dt * vel.x);
        estrela.y = static_cast<float>(estrela.y + dt * vel.y);
        if (emitindo && estrela.x < -4.0f) {
            estrela.x = -1.2f;
            estrela.y = s.sPinguim.y + static_cast<float>(aleatorio20() - 10) / 100.0f;
        }
    }
    // 4. Rings expand by a fixed step each frame.
    const int aneis = std::min(50 * p.contadorDeAneis, kParticulas);
    for (int k = 0; k < aneis; ++k) {
        const float a = static_cast<float>(2.0 * 3.14159 * k / 50.0);
        p.aneis[k].x = static_cast<float>(p.aneis[k].x + 0.05 * std::cos(a));
        p.aneis[k].y = static_cast<float>(p.aneis[k].y + 0.05 * std::sin(a));
    }
}

void GameLogic::atualizaCamera(Vec2 posicao, Vec2 velocidade) {
    GameCoreState& s = gameCore();
    const int n = s.numeroDeMontanhas;
    if (n < 1) return;
    const float x = posicao.x;
    // 4. Look-ahead point.
    const float z = s.zoomDaCamera;
    const float adiante = x + z * (s.tempoDeAntecipacaoDaCamera * velocidade.x + 1.0f);
    // 5. Lowest ground between the penguin's hill and the look-ahead point.
    const int h = indexMaxBeforeValue(s.montanhasX, 0, 2 * n, x) / 2;
    const int j = indexMaxBeforeValue(s.montanhasX + 2 * h, 0, 2 * n - 2 * h, adiante);
    const int jPar = j - j % 2;
    float minY = s.montanhasY[2 * h];
    for (int i = 2 * h; i <= 2 * h + jPar; ++i) minY = std::min(minY, s.montanhasY[i]);
    // 6. Smoothing: 95 % of a change absorbed in the look-ahead time at 60 frames a second.
    const float k = static_cast<float>(std::pow(0.05, 1.0 / (60.0 * s.tempoDeAntecipacaoDaCamera)));
    s.chaoSuavizado = minY * (1.0f - k) + s.chaoSuavizado * k;
    s.baseDaCamera = s.chaoSuavizado - 0.3f;
    // 7. Upper reference: the penguin, or a marked floating mountain's top in view.
    float topo = posicao.y;
    if (checkIfLevelHasCeiling()) {
        bool algumaMarcada = false;
        float alvo = posicao.y;
        for (auto& montanha : s.montanhasVoadoras) {
            if (!montanha->topHillMustBeShown()) continue;
            algumaMarcada = true;
            const float primeiro = montanha->getFlyingMountainFirstFloorPoint().x;
            const float ultimo = montanha->getFlyingMountainLastFloorPoint().x;
            const bool emVista = (x <= primeiro && primeiro <= adiante) || (x <= ultimo && ultimo <= adiante) ||
                                 montanha->checkIfPointXCoordinateBelongsToMountain(x) ||
                                 montanha->checkIfPointXCoordinateBelongsToMountain(adiante);
            if (emVista) alvo = std::max(alvo, montanha->topHillYCoordinate() + montanha->topHillVisibilityOffset());
        }
        if (algumaMarcada && s.initialZoomWasSet) {
            const float anterior = s.referenciaAnteriorDaCamera.y;
            topo = anterior + std::clamp(alvo - anterior, -0.06f, 0.06f);
        }
    }
    // 8. Opening move: the course from its start to the look-ahead point is framed; once
    //    it fits without help the race clock may start. A finger that came during the move
    //    starts the race clock now, when the penguin can first move: the camera's wait is no
    //    part of the race, however long the course takes to frame on this screen.
    const float largura = adiante - s.montanhasX[0];
    float altura = topo - s.baseDaCamera;
    if (!s.initialZoomWasSet && largura / altura < s.screenRatio) {
        s.baseDaCamera = topo - largura / s.screenRatio;
    } else if (!s.initialZoomWasSet) {
        s.initialZoomWasSet = true;
        if (s.gameState == kGameStateRodando) s.ultimoPlay = agora();
    }
    s.referenciaAnteriorDaCamera = {x, topo};
    // 9. Zoom out for tall scenes.
    altura = topo - s.baseDaCamera;
    if (altura > 1.0f) {
        const double c1 = std::nextafter(0.3, 1.0);
        const double c2 = std::nextafter(0.375, 1.0);
        s.zoomDaCamera = static_cast<float>(altura / 1.6 + c2 * std::exp(-0.5 * (altura - 1.0) / c1));
    } else {
        s.zoomDaCamera = 1.0f;
    }
    // 10. The magic penguin's camera glides after its teleports.
    if (isUsingMagicPenguin()) s.xPinguimMagicoFiltrado = 0.1f * x + 0.9f * s.xPinguimMagicoFiltrado;
}
