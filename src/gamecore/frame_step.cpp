// The frame step: one call per screen refresh. It reads the clock, advances the race clock,
// notices state changes, tests the finish line, moves the particles, runs one physics step of
// the penguin (or places it from the recorded run in a replay), tests the time limit, records
// a multiplayer race and updates what the drawing needs.
//
// The physics is frame-based: semi-implicit Euler with the step capped at 0.1 s, a contact
// test against the hill's surface polyline (and the floating mountains), and the velocity
// split into the surface's normal and tangent. Single precision, with the double
// intermediates the game has always used.
#include <algorithm>
#include <cmath>

#include "progression/GameProgress.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/scene_drawing.h"
#include "platform/core/clock.h"
#include "progression/ShopState.h"

namespace {

constexpr float kAnguloDaNormal = 1.570796f;
constexpr double kPi = 3.14159265358979323846;

const ShopState* lojaDoPasso() { return GameProgress::shared().shop; }
bool usaSuperPinguim() { return lojaDoPasso() != nullptr && lojaDoPasso()->useSuperPenguin; }
bool usaModoKids() { return lojaDoPasso() != nullptr && lojaDoPasso()->useKidsMode; }

// Gravity for the finger and the vertical speed: hard while diving, a little less while
// still rising, gentle while gliding (longer in kids mode).
float gravidade(const GameCoreState& s, float vy) {
    if (s.tocandoTela) {
        if (vy < 0.0f) return s.gravidadeComToque * (usaSuperPinguim() ? 1.2f : 1.0f);
        return s.gravidadeComToque * 0.7f;
    }
    return s.gravidadeSemToque / (usaModoKids() ? 1.3f : 1.0f);
}

// Energy per unit mass: |v| in single precision, the rest in double.
float energia(Vec2 v, float y, float g) {
    const float modulo = std::sqrt(v.x * v.x + v.y * v.y);
    return static_cast<float>(0.5 * modulo * modulo - static_cast<double>(g) * y);
}

// The tangent rotated counter-clockwise by the (single-precision) right angle.
Vec2 giraAntiHorario(Vec2 t) {
    const double c = std::cos(static_cast<double>(kAnguloDaNormal));
    const double sn = std::sin(static_cast<double>(kAnguloDaNormal));
    return {static_cast<float>(t.x * c - t.y * sn), static_cast<float>(t.x * sn + t.y * c)};
}

// Contact response on a floor (the hill or a floating mountain's top).
void respostaDoChao(GameCoreState& s, double dt) {
    Vec2& v = s.vPinguim;
    // 1. Rebound with a tenth of the impact speed; in the sea world a penguin already
    //    leaving the surface keeps its normal speed.
    const float vn = v.x * s.normal.x + v.y * s.normal.y;
    float m = std::fabs(vn);
    if (!(s.mundoAtual == 5 && vn >= 0.0f)) m = m * 0.1f;
    const Vec2 componenteNormal{m * s.normal.x, m * s.normal.y};
    // 2. The minimum speed along the ground: below it the penguin walks.
    float vt = v.x * s.tangencial.x + v.y * s.tangencial.y;
    const float minimo = s.tocandoTela ? s.velocidadeMinimaComToque : s.velocidadeDeTeleporte;
    if (vt < minimo) {
        vt = minimo;
        s.pinguimAndando = false;
    }
    // 3.
    const double perda = 1.0 - dt * s.atrito;
    const Vec2 componenteTangencial{static_cast<float>(s.tangencial.x * vt * perda),
                                    static_cast<float>(s.tangencial.y * vt * perda)};
    v = {componenteNormal.x + componenteTangencial.x, componenteNormal.y + componenteTangencial.y};
    s.normal = componenteNormal;
    s.tangencial = componenteTangencial;
    // 4. A slide along the surface keeps its energy. A penguin at rest has no direction, and
    //    a zero energy leaves nothing to scale by: both are skipped.
    const float modulo = std::sqrt(v.x * v.x + v.y * v.y);
    if (modulo != 0.0f) {
        const float q = (v.x * componenteTangencial.x + v.y * componenteTangencial.y) / modulo;
        if (q > 0.9f) {
            const float novaEnergia = energia(v, s.sPinguim.y, gravidade(s, v.y));
            if (novaEnergia != 0.0f && novaEnergia < s.energiaAnterior && s.energiaAnterior / novaEnergia > 0.0f) {
                const double escala = std::sqrt(s.energiaAnterior / novaEnergia) * perda;
                v.x = static_cast<float>(v.x * escala);
                v.y = static_cast<float>(v.y * escala);
            }
        }
    }
    // 5. Ground falling away ahead frees the penguin; a walking magic penguin teleports.
    if (componenteNormal.x > 0.0f) {
        s.pinguimAndando = true;
    } else if (!s.pinguimAndando && GameLogic::isUsingMagicPenguin()) {
        GameLogic::teleportUphill();
    }
}

// Contact response on a floating mountain's underside: no minimum speed, no energy
// correction, and the tangential part may not push the penguin up.
void respostaDoTeto(GameCoreState& s, double dt) {
    Vec2& v = s.vPinguim;
    const float vn = v.x * s.normal.x + v.y * s.normal.y;
    float m = std::fabs(vn);
    if (!(s.mundoAtual == 5 && vn >= 0.0f)) m = m * 0.1f;
    const Vec2 componenteNormal{m * s.normal.x, m * s.normal.y};
    const float vt = v.x * s.tangencial.x + v.y * s.tangencial.y;
    const double perda = 1.0 - dt * s.atrito;
    Vec2 componenteTangencial{static_cast<float>(s.tangencial.x * vt * perda),
                              static_cast<float>(s.tangencial.y * vt * perda)};
    componenteTangencial.y = std::min(componenteTangencial.y, 0.0f);
    v = {componenteNormal.x + componenteTangencial.x, componenteNormal.y + componenteTangencial.y};
    s.normal = componenteNormal;
    s.tangencial = componenteTangencial;
}

// The shape of a wave along a hill of `c` segments, 1 - cos(2 pi i / c): the same for every
// step of a level, so it is worked out once for each hill size.
const double* perfilDasOndas(int c) {
    thread_local int feitoPara = -1;
    thread_local double perfil[kMaxVerticesDasMontanhas / kMaxMontanhas];
    if (feitoPara != c) {
        for (int i = 0; i <= c; ++i) perfil[i] = 1.0 - std::cos(2.0 * kPi * i / c);
        feitoPara = c;
    }
    return perfil;
}

// The world-5 waves: each step adds the change of A * profile * sin(2 pi t / P) since the
// previous step to the mesh. The race time of the previous step is kept across levels.
void ondas(GameCoreState& s, double agora) {
    const double t = s.tempoPassado + std::max(0.0, GameLogic::tempoEntre(s.ultimoPlay, agora));
    if (s.tempoAnterior > t) s.tempoAnterior = t;
    if (s.mundoAtual == 5) {
        const int n = s.numeroDeMontanhas;
        const int c = s.verticesPorMontanha;
        const double periodo = s.periodoDasOndas;
        const double variacao = std::sin(2.0 * kPi * t / periodo) - std::sin(2.0 * kPi * s.tempoAnterior / periodo);
        const double* perfil = perfilDasOndas(c);
        for (int h = 0; h < n; ++h) {
            // A calm hill would only add zeros.
            if (s.amplitudeDasOndas[h] == 0.0f) continue;
            const double amplitude = s.amplitudeDasOndas[h] * 0.5;
            Vec2* linha = s.montanhasVertices + h * (c + 3) + 2;
            for (int i = 0; i <= c; ++i) {
                linha[i].y = static_cast<float>(linha[i].y + amplitude * perfil[i] * variacao);
            }
        }
    }
    s.tempoAnterior = t;
}

void passoDeFisica(GameCoreState& s, double agora) {
    // 1. The step, at most 0.1 s (and never negative).
    const double dt = std::clamp(GameLogic::tempoEntre(s.lastDrawTime, agora), 0.0, 0.1);
    s.lastDrawTime = agora;
    Vec2& p = s.sPinguim;
    Vec2& v = s.vPinguim;
    // 2-3.
    const float g = gravidade(s, v.y);
    s.energiaAnterior = energia(v, p.y, g);
    // 4. Semi-implicit Euler.
    const Vec2 anterior = p;
    v.y = static_cast<float>(v.y + dt * g);
    p.x = static_cast<float>(p.x + dt * v.x);
    p.y = static_cast<float>(p.y + dt * v.y);

    const int n = s.numeroDeMontanhas;
    const int c = s.verticesPorMontanha;
    // 5. Ground under the penguin: the hill, then the segment of its surface.
    if (n >= 1 && p.x < s.montanhasX[2 * n]) {
        const int h = indexMaxBeforeValue(s.montanhasX, 0, 2 * n, p.x) / 2;
        const int inicio = h * (c + 3) + 2;
        const int j = indexMaxBeforeXValue(s.montanhasVertices + inicio, 0, c - 1, p.x);
        const Vec2 a = s.montanhasVertices[inicio + j];
        const Vec2 b = s.montanhasVertices[inicio + j + 1];
        // 6. Surface frame: the tangent points forward, the normal away from the ground.
        Vec2 t{a.x - b.x, a.y - b.y};
        const float comprimento = std::sqrt(t.x * t.x + t.y * t.y);
        if (comprimento != 0.0f) t = {t.x / comprimento, t.y / comprimento};
        s.tangencial = t;
        s.normal = giraAntiHorario(t);
        // 7. Distance to the surface.
        const float d = s.normal.x * (p.x - a.x) + s.normal.y * (p.y - a.y);
        s.distanciaAoChao = d;
        bool contato = false;
        if (d < kRaioDoPinguim) {
            p.x = p.x + s.normal.x * (kRaioDoPinguim - d);
            p.y = p.y + s.normal.y * (kRaioDoPinguim - d);
            respostaDoChao(s, dt);
            contato = true;
        } else if (GameLogic::checkIfLevelHasCeiling()) {
            // 8. Floating terrain, in the order the level made it.
            for (auto& montanha : s.montanhasVoadoras) {
                const int r = montanha->determinaPosicaoDoPinguim(s.montanhasX, &s.normal, &s.tangencial,
                                                                  &s.distanciaAoChao, h, j + 2, kRaioDoPinguim, c,
                                                                  &s.sPinguim, anterior);
                if (r == 0) {
                    respostaDoChao(s, dt);
                    contato = true;
                    break;
                }
                if (r == 1) {
                    respostaDoTeto(s, dt);
                    contato = true;
                    break;
                }
            }
        }
        // 9.
        if (!contato && s.distanciaAoChao > 0.09f) s.pinguimAndando = true;
    } else if (s.distanciaAoChao > 0.09f) {
        s.pinguimAndando = true;
    }
    // 10-11. Drag.
    if (v.y > 0.0f) v.y = static_cast<float>(v.y * (1.0 - dt * std::fabs(v.y) * s.arrastoVertical));
    const float k = usaSuperPinguim() ? 0.0f : s.arrastoHorizontal;
    v.x = static_cast<float>(v.x * (1.0 - dt * std::fabs(v.x) * k));
    // 12. Fish.
    if (comeuPeixe(p.x, p.y)) {
        v.x += 3.0f;
        playSound("toinhoin", "wav");
    }
    // 13. Control points: one a frame; there are none beyond the last run-out point.
    if (s.proximoPontoDeControle <= 2 * n && p.x > s.montanhasX[s.proximoPontoDeControle]) {
        s.proximoPontoDeControle += 2;
        if (s.distanciaAoChao < 0.09f && v.x > 4.0f) {
            if (!s.chegouNoFimDaFase) playSound("plum", "wav");
            if (GameLogic::isUsingMagicPenguin()) GameLogic::magicBoost();
        }
    }
    // 14. The sea world never lets the penguin go back.
    if (s.mundoAtual == 5 && v.x < 0.0f) v.x = 0.0f;
    // 15.
    ondas(s, agora);
}

// A replay places the penguin from the player's own recorded run.
void posicaoDoReplay(const GameCoreState& s, int frame, float frac, Vec2* posicao, Vec2* velocidade) {
    const int tamanho = s.tamanhoCorridaMeuFantasma;
    int k = frame;
    if (k >= tamanho && tamanho > 0) k = tamanho - 1;
    if (k >= tamanho || k < 0) return;
    const RaceFrame& r = s.corridaMeuFantasma[k];
    *posicao = {r.x, r.y};
    if (k + 1 < tamanho) {
        const RaceFrame& prox = s.corridaMeuFantasma[k + 1];
        posicao->x = (1.0f - frac) * r.x + frac * prox.x;
        posicao->y = (1.0f - frac) * r.y + frac * prox.y;
    }
    *velocidade = {r.vx, r.vy};
}

}  // namespace

void GameLogic::drawFrame(GameScreenState*, bool desenhaCena) {
    GameCoreState& s = gameCore();
    // No level loaded (before the first, or after termina while the screen still shows): there
    // is nothing to step or draw, and the level end must not run on the arrays of none.
    if (s.gameState == kGameStateSemFase) return;
    const double agora = GameLogic::agora();
    const bool replay = s.isWatching && s.isMultiplayer;
    const bool multiplayerAoVivo = s.isMultiplayer && !s.isWatching;

    // 0. A wall clock that stepped back is absorbed: the running stretch and the frame
    //    timing continue from where they were, so the race clock never runs backwards.
    if (s.lastDrawTime != 0.0 && agora < s.lastDrawTime) {
        const double recuo = s.lastDrawTime - agora;
        if (s.gameState == kGameStateRodando) s.ultimoPlay -= recuo;
        s.lastDrawTime = agora;
    }

    // 1. Race time.
    double t = s.tempoPassado;
    if (s.gameState == kGameStateRodando && !s.jaTerminou && s.initialZoomWasSet) {
        t += std::max(0.0, tempoEntre(s.ultimoPlay, agora));
    }
    s.tempoSoFar = t;
    const int frame = static_cast<int>(t * 10.0);
    const float frac = static_cast<float>(t * 10.0 - frame);

    // 2. State change.
    if (s.gameState != s.estadoAnterior) changedStateFrom(s.estadoAnterior);
    s.estadoAnterior = s.gameState;

    // 3. Finish line (control point 2N-2; the last hill is the run-out).
    const int n = s.numeroDeMontanhas;
    if (n >= 1 && s.sPinguim.x >= s.montanhasX[2 * n - 2] && !s.chegouNoFimDaFase) {
        s.sPinguim.x = s.montanhasX[2 * n - 2];
        if (multiplayerAoVivo) recordCurrentRace(frame, true);
        fimDaFase();
        s.chegouNoFimDaFase = true;
        s.velocidadeDeTeleporte = 0.0f;
        s.velocidadeMinimaComToque = 0.0f;
    }

    // 4. Particles.
    if (s.lastDrawTime != 0.0) moveParticulas(std::clamp(tempoEntre(s.lastDrawTime, agora), 0.0, 0.1), agora);

    // 5. Replay or physics.
    Vec2 posicao = s.sPinguim;
    Vec2 velocidade = s.vPinguim;
    if (replay) {
        posicaoDoReplay(s, frame, frac, &posicao, &velocidade);
    } else if (s.lastDrawTime == 0.0 || s.gameState != kGameStateRodando || s.jaTerminou || !s.initialZoomWasSet) {
        s.lastDrawTime = agora;
    } else {
        passoDeFisica(s, agora);
        posicao = s.sPinguim;
        velocidade = s.vPinguim;
    }

    // 6. Time limit.
    if (replay) {
        if (frame > s.tamanhoCorridaMeuFantasma && !s.chegouNoFimDaFase) fimDaFaseMultiplayer();
    } else if (s.gameState == kGameStateRodando && s.tempoSoFar > s.tempoUmaEstrela && !s.chegouNoFimDaFase) {
        if (multiplayerAoVivo) recordCurrentRace(frame, false);
        gameOver();
    }

    // 7. Race recording.
    if (multiplayerAoVivo && s.gameState != kGameStateTerminado && !s.chegouNoFimDaFase) recordCurrentRace(frame, false);

    // 8. Drawing (nothing once a multiplayer race has passed its finish). A step that is not
    //    drawn still moves the camera, the poses and the ghosts: only the GL calls wait.
    if (!(s.isMultiplayer && s.chegouNoFimDaFase)) {
        setPassoSemDesenho(!desenhaCena);
        GameLogic::desenhaCena(posicao, velocidade);
        setPassoSemDesenho(false);
    }

    // 9.
    s.frameAnterior = frame;
}

void GameLogic::magicBoost() {
    gameCore().vPinguim.x += 3.0f;
    playSound("toin", "wav");
}

void GameLogic::teleportUphill() {
    GameCoreState& s = gameCore();
    const int n = s.numeroDeMontanhas;
    if (n < 1) return;
    int h = indexMaxBeforeValue(s.montanhasX, 0, 2 * n, s.sPinguim.x) / 2;
    auto distancia = [&](Vec2 alvo) {
        const float dx = alvo.x - s.sPinguim.x;
        const float dy = alvo.y - s.sPinguim.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    Vec2 alvo;
    for (;;) {
        // 2. The higher of the hill's crest and end.
        if (s.montanhasY[2 * h + 2] > s.montanhasY[2 * h + 1]) {
            alvo = {s.montanhasX[2 * h + 2], s.montanhasY[2 * h + 2]};
        } else {
            alvo = {s.montanhasX[2 * h + 1], s.montanhasY[2 * h + 1]};
        }
        // 3. A nearer floating floor over the same hill.
        if (checkIfLevelHasCeiling()) {
            float melhor = distancia(alvo);
            for (auto& montanha : s.montanhasVoadoras) {
                if (!montanha->checkIfIndexBelongsToFlyingMountain(h)) continue;
                const Vec2 primeiro = montanha->getFloorFirstPointForMountainIndex(h + 1);
                const Vec2 segundo = montanha->getFloorSecondPointForMountainIndex(h);
                const Vec2 maisAlto = segundo.y > primeiro.y ? segundo : primeiro;
                const float d = distancia(maisAlto);
                if (d < melhor) {
                    alvo = maisAlto;
                    melhor = d;
                }
            }
        }
        // 4. Never twice in a row to the same place, except on the last hill.
        if (alvo.x == s.lastTeleportPosition.x && alvo.y == s.lastTeleportPosition.y && h + 1 < n) {
            ++h;
            continue;
        }
        break;
    }
    // 5.
    s.lastTeleportPosition = alvo;
    s.sPinguim = {alvo.x, alvo.y + kRaioDoPinguim};
    s.vPinguim = {s.velocidadeDeTeleporte, 0.0f};
    BoostParticles& p = s.impulsoPinguim;
    const int c = p.contadorDeAneis++;
    for (int k = 50 * (c % 10); k < 50 * (c % 10) + 50; ++k) p.aneis[k] = Vec2{};
    s.lastExplosionTime = GameLogic::agora();
    playSound("plum", "wav");
}

int indexMaxBeforeValue(const float* valores, int lo, int hi, float v) {
    while (hi - lo >= 2) {
        const int meio = lo + (hi - lo) / 2;
        const bool subindo = valores[lo] < valores[hi];
        if (subindo ? valores[meio] <= v : valores[meio] > v) {
            lo = meio;
        } else {
            hi = meio;
        }
    }
    return lo;
}

int indexMaxBeforeXValue(const Vec2* pontos, int lo, int hi, float v) {
    while (hi - lo >= 2) {
        const int meio = lo + (hi - lo) / 2;
        const bool subindo = pontos[lo].x < pontos[hi].x;
        if (subindo ? pontos[meio].x <= v : pontos[meio].x > v) {
            lo = meio;
        } else {
            hi = meio;
        }
    }
    return lo;
}

bool comeuPeixe(float x, float y) {
    GameCoreState& s = gameCore();
    const int total = std::clamp(s.numeroDePeixes, 0, kMaxPeixes);
    const int candidato = x <= s.peixes[0].x ? 0 : 1 + indexMaxBeforeXValue(s.peixes, 0, total - 1, x);
    if (candidato >= total) return false;
    Vec2& peixe = s.peixes[candidato];
    const float dx = x - peixe.x;
    const float dy = y - peixe.y;
    if (std::sqrt(dx * dx + dy * dy) < 0.3f) {
        peixe.x = -1.0f;
        return true;
    }
    return false;
}
