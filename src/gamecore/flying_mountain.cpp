// FlyingMountain: points, meshes, contact and queries of a floating island (see the header).
#include "gamecore/flying_mountain.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "gamecore/hill_mesh.h"

namespace {

// A quarter turn in radians. It is rounded, so its cosine is tiny but not exactly zero, and a
// rotated vector keeps a trace of its other component.
constexpr float kAngulo = 1.570796f;

// The sign tells the turn: positive when b lies counter-clockwise from a, zero when the two are
// parallel.
float cruz(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// A zero vector comes back unchanged instead of being divided by zero; the contact test relies on
// this to recognise a segment without length.
Vec2 normaliza(Vec2 t) {
    const float comprimento = std::sqrt(t.x * t.x + t.y * t.y);
    if (comprimento != 0.0f) t = {t.x / comprimento, t.y / comprimento};
    return t;
}

// Turns (1, 0) into about (0, 1). The floor normal is made this way.
Vec2 rodaAntiHorario(Vec2 t) {
    const double c = std::cos(static_cast<double>(kAngulo));
    const double s = std::sin(static_cast<double>(kAngulo));
    return {static_cast<float>(t.x * c - t.y * s), static_cast<float>(t.x * s + t.y * c)};
}

// The opposite turn, (1, 0) into about (0, -1), so that the underside's normal points away from
// the floor's.
Vec2 rodaHorario(Vec2 t) {
    const double c = std::cos(static_cast<double>(kAngulo));
    const double s = std::sin(static_cast<double>(kAngulo));
    return {static_cast<float>(t.x * c + t.y * s), static_cast<float>(-t.x * s + t.y * c)};
}

}  // namespace

// Each segment's ends must lie on opposite sides of the other's line. For (0,0)-(2,0) and
// (1,-1)-(1,1), o1 and o2 are -2 and 2, and o3 and o4 are -2 and 2: both products are -4, so they
// meet. A zero product does not rule a meeting out.
bool isCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const float o1 = cruz(bx - ax, by - ay, cx - bx, cy - by);
    const float o2 = cruz(bx - ax, by - ay, dx - bx, dy - by);
    const float o3 = cruz(dx - cx, dy - cy, bx - dx, by - dy);
    const float o4 = cruz(dx - cx, dy - cy, ax - dx, ay - dy);
    if (o1 * o2 > 0.0f) return false;
    return o3 * o4 <= 0.0f;
}

FlyingMountain::FlyingMountain(float yReference) : yReference_(yReference) {}

FlyingMountain::FlyingMountain(float yReference, bool topHillMustBeShown)
    : yReference_(yReference), topHillMustBeShown_(topHillMustBeShown) {}

FlyingMountain::FlyingMountain(float yReference, bool topHillMustBeShown, float topHillVisibilityOffset)
    : yReference_(yReference), topHillMustBeShown_(topHillMustBeShown),
      topHillVisibilityOffset_(topHillVisibilityOffset) {}

void FlyingMountain::addNewPointToMountainAtIndex(int i, float firstPointX, float yUpFirstPointDelta,
                                                  float yDownFirstPointDelta, float secondPointX,
                                                  float yUpSecondPointDelta, float yDownSecondPointDelta) {
    // Both points of index i must fit the 201-entry arrays.
    if (i < 1 || i > 99) return;
    const float y = yReference_;
    // 1.
    xMontanhas_[2 * i] = firstPointX;
    yMontanhas_[2 * i] = y + yUpFirstPointDelta;
    xTeto_[2 * i] = firstPointX;
    // The delta is added, so a ceiling below the reference needs a negative one: reference 2.0 and
    // delta -0.4 give 1.6.
    yTeto_[2 * i] = y + yDownFirstPointDelta;
    xMontanhas_[2 * i + 1] = secondPointX;
    yMontanhas_[2 * i + 1] = y + yUpSecondPointDelta;
    xTeto_[2 * i + 1] = secondPointX;
    yTeto_[2 * i + 1] = y + yDownSecondPointDelta;
    // 2. Index range.
    if (minMountainIndex_ == -1 && maxMountainIndex_ == -1) {
        minMountainIndex_ = i;
        // The first index seeds both extremes from its own heights. Starting from the fields'
        // initial 0 would leave 0 as the lowest point of an island that floats entirely above it.
        topHillYCoordinate_ = y + yUpFirstPointDelta;
        lowestValleyYCoordinate_ = y + yDownFirstPointDelta;
    } else if (i < minMountainIndex_) {
        minMountainIndex_ = i;
    }
    // The range only grows. An index skipped between its ends keeps zero points yet still counts
    // as inside.
    if (maxMountainIndex_ == -1 || maxMountainIndex_ < i) maxMountainIndex_ = i;
    maxMountainIndex_ = std::min(maxMountainIndex_, 100);
    if (minMountainIndex_ < 0) minMountainIndex_ = 0;
    if (minMountainIndex_ > maxMountainIndex_) minMountainIndex_ = maxMountainIndex_;
    // 3.
    topHillYCoordinate_ = std::max({topHillYCoordinate_, y + yUpFirstPointDelta, y + yUpSecondPointDelta});
    // Both extremes only widen: setting an index again with smaller deltas does not bring them
    // back in.
    lowestValleyYCoordinate_ =
        std::min({lowestValleyYCoordinate_, y + yDownFirstPointDelta, y + yDownSecondPointDelta});
}

// Runs after the points are added, since the array sizes, the texture stretch and the rows all
// come from them, and before the buffers are generated, which upload these arrays.
void FlyingMountain::generateVertexesWithNumberOfMountains(int numberOfMountains, int vertexesPerMountain,
                                                           const SpriteRecord& texCoords, float slideFactor) {
    const int c = vertexesPerMountain;
    const int linha = c + 3;
    // Rows 0 ... maxMountainIndex (the last one stays empty, as the contact test may read it).
    const size_t tamanho = maxMountainIndex_ >= 0 ? static_cast<size_t>((maxMountainIndex_ + 1) * linha) : 0;
    montanhasVertices_.assign(tamanho, Vec2{});
    tetoVertices_.assign(tamanho, Vec2{});
    montanhasTexCoords_.assign(tamanho, Vec2{});
    montanhasCores_.assign(tamanho, Color{});
    // The last index only closes the island and gets no row: with 50 hills and a last index of 7,
    // the last built row is 6. An empty island ends up below its minimum of -1, which the crossing
    // guard reads as nothing to hit.
    ultimaLinha_ = std::min(numberOfMountains, maxMountainIndex_) - 1;
    if (minMountainIndex_ < 0) return;

    // 1. The ground strip's texture is stretched with the island's depth.
    float t[10];
    std::copy(texCoords.c, texCoords.c + 10, t);
    const float y = yReference_;
    const float profundidade = std::max(std::fabs(y - lowestValleyYCoordinate_), std::fabs(y - topHillYCoordinate_));
    const float delta = std::fabs(t[1] - t[5]);
    // With t[1] = 0.2, t[5] = 0.6 and a depth of 2.5, the strip ends at 0.2 + 0.4 * 0.25 = 0.3.
    // The 1 % minimum keeps a nearly flat island's strip from shrinking to nothing.
    t[5] = t[7] = t[9] = t[1] + std::max(0.01f * delta, delta * profundidade / 10.0f);

    // 2-3. Floor and ceiling rows, their bottom vertices at the reference height.
    for (int h = minMountainIndex_; h <= ultimaLinha_; ++h) {
        const size_t b = static_cast<size_t>(h * linha);
        montaLinhaDaMontanha(xMontanhas_, yMontanhas_, h, c, t, slideFactor, y, &montanhasVertices_[b],
                             &montanhasTexCoords_[b], &montanhasCores_[b]);
        // Scratch space, dropped after each row, because the ceiling is drawn with the floor's
        // texture coordinates. Its fixed size is why C may not exceed kMaxColunas.
        Vec2 texDoTeto[kMaxColunas + 3];
        Color coresDoTeto[kMaxColunas + 3];
        montaLinhaDaMontanha(xTeto_, yTeto_, h, c, t, slideFactor, y, &tetoVertices_[b], texDoTeto, coresDoTeto);
    }
}

void FlyingMountain::generateBuffersWithVertexesSize(int vertexesSize, int numberOfMountains, int vertexesPerMountain) {
    const int c = vertexesPerMountain;
    const int linhas = std::max(0, maxMountainIndex_ - minMountainIndex_);
    // Each row has 3 * (C + 3) index slots. The final 6 are not drawn: the last row's unused
    // triple and its closing triangle, which would reach into the following row. With C = 40 and
    // indices 3 to 7 there are 4 rows, 516 slots and 510 drawn indices.
    numeroDeIndices_ = std::max(0, 3 * (c + 3) * linhas - 6);
    verticesIndices_.assign(static_cast<size_t>(3 * (c + 3) * linhas), 0);
    for (int k = 0; k < linhas; ++k) {
        const int b = (minMountainIndex_ + k) * (c + 3);
        uint16_t* bloco = &verticesIndices_[static_cast<size_t>(3 * (c + 3) * k)];
        // A fan around the row's first vertex. It fills C + 2 triangles, so the slot's last triple
        // stays 0, 0, 0, a triangle without area. At q = C + 1 the fan touches the next row's
        // first vertex.
        for (int q = 0; q <= c + 1; ++q) {
            bloco[3 * q] = static_cast<uint16_t>(b);
            bloco[3 * q + 1] = static_cast<uint16_t>(b + 1 + q);
            bloco[3 * q + 2] = static_cast<uint16_t>(b + 2 + q);
        }
    }
    // The four static-draw GL buffers (flying_mountain_gl.cpp).
    montaBuffersGL();
}

int FlyingMountain::determinaPosicaoDoPinguim(const float*, Vec2* normal, Vec2* tangencial, float* distPinguimMontanha,
                                              int indexMontanha, int indexProximaMontanha, float raioPinguim,
                                              int verticesPorMontanha, Vec2* sPinguim, Vec2 sPinguimAnterior) const {
    const int h = indexMontanha;
    const float r = raioPinguim;
    // 1.
    if (h < minMountainIndex_ || h > maxMountainIndex_) return 2;
    const Vec2 s = *sPinguim;
    const Vec2 p = sPinguimAnterior;
    // With C = 40, hill 4 and column 10 give vertex 4 * 43 + 10 = 182, valid for both meshes as
    // they share the layout.
    const int k = h * (verticesPorMontanha + 3) + indexProximaMontanha;
    // 2. The floor segment under the penguin.
    const Vec2 a = verticeDoChao(k);
    const Vec2 b = verticeDoChao(k + 1);
    const Vec2 t = normaliza({a.x - b.x, a.y - b.y});
    *tangencial = t;
    // A segment without length has no normal. The tangent is already zeroed here, but the normal,
    // the position and the distance stay as the caller passed them.
    if (t.x == 0.0f && t.y == 0.0f) return 2;
    const Vec2 n = rodaAntiHorario(t);
    *normal = n;
    // Signed distance to the segment's line, positive on the side the normal points to.
    const float d = n.x * (s.x - a.x) + n.y * (s.y - a.y);
    Vec2 corrigida = s;
    int resultado = 2;
    // 3. On (or through) the floor.
    if (std::fabs(d) < r || isCross(b.x, s.y, a.x, p.y, a.x, a.y, b.x, b.y)) {
        // Brings the centre to exactly r from the line. With r = 0.1, d = 0.04 moves it 0.06 along
        // the normal, and d = -0.05, already past the line, moves it 0.15.
        corrigida = {s.x + n.x * (r - d), s.y + n.y * (r - d)};
        resultado = 0;
    } else {
        // 4. Against (or through) the underside.
        const Vec2 at = verticeDoTeto(k);
        const Vec2 bt = verticeDoTeto(k + 1);
        const Vec2 tt = normaliza({at.x - bt.x, at.y - bt.y});
        const Vec2 nt = rodaHorario(tt);
        float u;
        // On steep underside pieces the distance to the vertex replaces the distance to the line,
        // so u is never negative there.
        if (std::fabs(nt.x) > 0.75f) {
            u = std::sqrt((s.x - at.x) * (s.x - at.x) + (s.y - at.y) * (s.y - at.y));
        } else {
            u = nt.x * (s.x - at.x) + nt.y * (s.y - at.y);
        }
        // The underside keeps three radii of clearance, not one. The height test stops a penguin
        // above the floor vertex from counting as close to the underside.
        if ((std::fabs(u) < 3.0f * r && s.y < a.y) || isCross(bt.x, s.y, at.x, p.y, at.x, at.y, bt.x, bt.y)) {
            corrigida = {s.x + nt.x * (3.0f * r - u), s.y + nt.y * (3.0f * r - u)};
            *normal = nt;
            *tangencial = tt;
            resultado = 1;
        }
    }
    // 5. The crossing guard: floor first, then the ceiling; a penguin found inside the island
    //    goes out through the nearer side.
    Vec2 b1, b2;
    // The guard gets the uncorrected movement, s and p, and on a crossing overwrites only the
    // height in corrigida. Without one it hands back the result it was given.
    resultado = determinaPosicaoDoPinguimChecandoSeAtravessouMontanha(h, r, verticesPorMontanha, s, p, &corrigida,
                                                                      resultado, false, &b1);
    if (resultado == 2) {
        resultado = determinaPosicaoDoPinguimChecandoSeAtravessouMontanha(h, r, verticesPorMontanha, s, p,
                                                                          &corrigida, resultado, true, &b2);
        if (resultado == 2 && b2.y < s.y && s.y < b1.y) {
            // The previous height picks the side. With the floor at 2.0, the ceiling at 1.0 and
            // p.y = 1.8, the gaps are 0.2 and 0.8, so the penguin leaves through the top. A tie
            // goes to the underside.
            if (std::fabs(p.y - b1.y) < std::fabs(p.y - b2.y)) {
                corrigida.y = b1.y + r;
                resultado = 0;
            } else {
                corrigida.y = b2.y - 3.0f * r;
                resultado = 1;
            }
        }
    }
    // 6.
    *sPinguim = corrigida;
    // Only a smaller positive distance is stored, so the caller must set a starting value. It is
    // measured before the correction.
    if (d > 0.0f && d < *distPinguimMontanha) *distPinguimMontanha = d;
    return resultado;
}

int FlyingMountain::determinaPosicaoDoPinguimChecandoSeAtravessouMontanha(
    int indexMontanha, float raioPinguim, int verticesPorMontanha, Vec2 s, Vec2 p, Vec2* sPinguimFuturo,
    int posicaoAtualDoPinguim, bool checarTeto, Vec2* proximoPontoDaMontanhaASerPercorrido) const {
    const std::vector<Vec2>& malha = checarTeto ? tetoVertices_ : montanhasVertices_;
    const int linha = verticesPorMontanha + 3;
    const float lo = std::min(s.x, p.x);
    const float hi = std::max(s.x, p.x);
    if (ultimaLinha_ < minMountainIndex_) {
        *proximoPontoDaMontanhaASerPercorrido = Vec2{};
        return posicaoAtualDoPinguim;
    }
    // 1. The rows the frame's movement spans, within the island's built rows.
    const int h = std::clamp(indexMontanha, minMountainIndex_, ultimaLinha_);
    int primeira = h;
    while (primeira > minMountainIndex_ && at(malha, primeira * linha).x >= lo) --primeira;
    int ultima = h;
    while (ultima < ultimaLinha_ && at(malha, ultima * linha).x <= hi) ++ultima;
    // 2. The surface points just outside the movement on either side.
    Vec2 inicio = at(malha, primeira * linha);
    // These row-start vertices remain the ends when no surface point lies beyond the movement, as
    // can happen at the island's edge.
    Vec2 fim = at(malha, ultima * linha);
    float melhorAbaixo = -FLT_MAX;
    float melhorAcima = FLT_MAX;
    for (int row = primeira; row <= ultima; ++row) {
        for (int i = 2; i <= verticesPorMontanha + 1; ++i) {
            const Vec2 q = at(malha, row * linha + i);
            // The comparisons are strict, so a vertical fall still gets two distinct ends: with lo
            // = hi = 1.0 and points at 0.9, 1.0 and 1.1, they are 0.9 and 1.1.
            if (q.x < lo && q.x > melhorAbaixo) {
                melhorAbaixo = q.x;
                inicio = q;
            }
            if (q.x > hi && q.x < melhorAcima) {
                melhorAcima = q.x;
                fim = q;
            }
        }
    }
    // 3. Highest and lowest surface between them.
    float maisAlto = -FLT_MAX;
    // If no point falls between the ends, the starting values stay reversed and the test below
    // reports no crossing.
    float maisBaixo = FLT_MAX;
    for (int row = primeira; row <= ultima; ++row) {
        for (int i = 2; i <= verticesPorMontanha + 1; ++i) {
            const Vec2 q = at(malha, row * linha + i);
            if (inicio.x <= q.x && q.x <= fim.x) {
                maisAlto = std::max(maisAlto, q.y);
                maisBaixo = std::min(maisBaixo, q.y);
            }
        }
    }
    *proximoPontoDaMontanhaASerPercorrido = fim;
    // 4. The movement crossed the surface between the two points.
    if (maisAlto >= maisBaixo && isCross(p.x, p.y, s.x, s.y, fim.x, fim.y, inicio.x, inicio.y)) {
        if (checarTeto) {
            sPinguimFuturo->y = maisBaixo - 3.0f * raioPinguim;
            return 1;
        }
        // Uses the highest point rather than the height at the crossing, so the penguin clears the
        // whole stretch: heights 1.0, 1.2 and 1.1 with a radius of 0.1 put it at 1.3.
        sPinguimFuturo->y = maisAlto + raioPinguim;
        return 0;
    }
    return posicaoAtualDoPinguim;
}

// An index outside the island gives (0, 0), which callers cannot tell from a real point there.
Vec2 FlyingMountain::getPointForMountainIndex(int i, bool forCeiling, bool isSecondPoint) const {
    const int k = 2 * i + (isSecondPoint ? 1 : 0);
    // Index 100's second point would lie past the arrays' end.
    if (i < minMountainIndex_ || i > maxMountainIndex_ || i <= 0 || k >= kPontos) return Vec2{};
    return forCeiling ? Vec2{xTeto_[k], yTeto_[k]} : Vec2{xMontanhas_[k], yMontanhas_[k]};
}

bool FlyingMountain::checkIfIndexBelongsToFlyingMountain(int i) const {
    return minMountainIndex_ <= i && i <= maxMountainIndex_;
}

// Both ends are exclusive, and the span stops at the last index's first point; its second point
// lies outside the test.
bool FlyingMountain::checkIfPointXCoordinateBelongsToMountain(float x) const {
    if (minMountainIndex_ < 0 && maxMountainIndex_ < 0) return false;
    return xMontanhas_[2 * minMountainIndex_] < x && x < xMontanhas_[2 * maxMountainIndex_];
}

Vec2 FlyingMountain::getFlyingMountainFirstFloorPoint() const {
    if (minMountainIndex_ < 0) return Vec2{};
    return {xMontanhas_[2 * minMountainIndex_], yMontanhas_[2 * minMountainIndex_]};
}

// Takes the first point of the last index, matching the end used by the x-coordinate test. An
// empty island gives (0, 0).
Vec2 FlyingMountain::getFlyingMountainLastFloorPoint() const {
    if (maxMountainIndex_ < 0) return Vec2{};
    return {xMontanhas_[2 * maxMountainIndex_], yMontanhas_[2 * maxMountainIndex_]};
}
