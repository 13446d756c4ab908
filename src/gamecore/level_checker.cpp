// Level checker (see level_checker.h).
#include "gamecore/level_checker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "gamecore/game_state.h"
#include "gamecore/level_table.h"

namespace {

// Stands for a number the design leaves open. NaN compares unequal even to itself, so it cannot be
// found with ==; Report::perto asks std::isnan and skips the check.
constexpr float kNada = std::numeric_limits<float>::quiet_NaN();
// The design gives its numbers to two decimals.
constexpr float kTolerancia = 0.0051f;

// Builds the expected numbers of a level whose hills are fixed. The gravities are not parameters:
// they follow from the world, so a level that departs from its world's pair must overwrite them
// afterwards, as aleatoria does.
LevelSummary fixa(int world, int level, int hills, float start, float lo, float hi, float finish, int fish,
                  float one, float two, float three, float slide = 0.5f) {
    LevelSummary r;
    r.world = world;
    r.level = level;
    r.hills = hills;
    r.random = false;
    r.startHeight = start;
    r.minHeight = lo;
    r.maxHeight = hi;
    r.finish = finish;
    r.fish = fish;
    r.stars[0] = one;
    r.stars[1] = two;
    r.stars[2] = three;
    r.slideFactor = slide;
    // World 1 or 6 gets -12.8 and -1.6, any other world -20 and -2.5; checkLevel compares both
    // without tolerance.
    r.gravityDown = world == 1 || world == 6 ? -12.8f : -20.0f;
    r.gravityUp = world == 1 || world == 6 ? -1.6f : -2.5f;
    return r;
}

// Goes through fixa with kNada for start, lowest, highest and finish, so those four comparisons
// are skipped. The random flag turns on the ground-line check in checkLevel instead.
LevelSummary aleatoria(int world, int level, int hills, int fish, float one, float two, float three) {
    LevelSummary r = fixa(world, level, hills, kNada, kNada, kNada, kNada, fish, one, two, three);
    r.random = true;
    // Replaces the pair fixa chose by world: level 4 of world 4 keeps -20 and -2.5, level 5 gets
    // -50 and -5.
    if (world == 4 && level >= 5) {
        r.gravityDown = -50.0f;
        r.gravityUp = -5.0f;
    }
    return r;
}

// Adds the islands and the pinned fish to a finished summary. An island row is y, top shown,
// visibility offset, first hill, last hill; a pinned pair is fish index, then hill index. Without
// the last argument no fish position is checked.
LevelSummary comIlhas(LevelSummary r, std::vector<IslandSummary> islands, std::vector<std::pair<int, int>> pinned = {}) {
    r.islands = std::move(islands);
    r.pinnedFish = std::move(pinned);
    return r;
}

// Thirds are written as multiples of t because the patterns step in thirds; the rounding this
// brings is far below kTolerancia.
std::vector<LevelSummary> montaResumos() {
    const float t = 1.0f / 3.0f;
    std::vector<LevelSummary> v;
    // World 1.
    v.push_back(fixa(1, 1, 36, 1, 1, 1.8f, 61.2f, 9, 37.5f, 25, 17.5f));
    v.push_back(fixa(1, 2, 36, 16, 9.8f, 16.4f, 68.5f, 8, 33.75f, 25, 17.5f, 0.1f));
    v.push_back(fixa(1, 3, 29, 1, 0.1f, 1.5f, 42, 7, 25, 17.5f, 11.25f));
    v.push_back(fixa(1, 4, 27, 2.5f, -0.4f, 3, 54, 3, 31.25f, 21.25f, 13.75f));
    v.push_back(fixa(1, 5, 52, 1, 0.5f, 7.5f, 114, 9, 67.5f, 45, 33.75f));
    v.push_back(fixa(1, 6, 27, 10, 0.025f, 10.5f, 51, 7, 25, 18.75f, 13.75f, 0.1f));
    // These agree with pattern 7. With 37 hills the finish is point 2 * 37 - 2 = 72, one hill
    // before the pattern's last point, 74, which lies at x = 77.667; the last hill is 8/3 wide,
    // which leaves 75.
    v.push_back(fixa(1, 7, 37, 4, 8 * t, 4, 75, 9, 36.25f, 28.75f, 21.25f));
    // These agree with pattern 8: the finish is point 62, at 96 + 16/3 + 16/3 = 320/3, and the
    // highest crest is that of the fourth group, 1 + 14/3 = 17/3.
    v.push_back(fixa(1, 8, 32, 7 * t, 0, 17 * t, 320 * t, 9, 87.5f, 62.5f, 50));
    // World 2.
    v.push_back(fixa(2, 1, 43, 3.5f, 1, 6, 152, 10, 50, 38, 31));
    v.push_back(fixa(2, 2, 80, 1, 0, 1.4f, 151.3f, 20, 54, 40, 30));
    v.push_back(fixa(2, 3, 30, 16, 14.55f, 19, 191.4f, 7, 50, 40, 28, 0.2f));
    v.push_back(fixa(2, 4, 75, 8, 1.3f, 9.7f, 143.3f, 10, 52, 36, 30));
    v.push_back(fixa(2, 5, 31, 5.5f, 0.6f, 6, 61, 8, 19, 16, 11));
    v.push_back(fixa(2, 6, 32, 3, 0, 5, 329 * t, 9, 40, 32, 25));
    v.push_back(fixa(2, 7, 55, 19, 9.5f, 19.5f, 147.4f, 14, 40, 31, 25, 0.01f));
    v.push_back(fixa(2, 8, 51, 8, 4, 11, 120.17f, 10, 33, 26, 20));
    // World 3.
    v.push_back(fixa(3, 1, 36, 8, 1.5f, 8.5f, 106.48f, 8, 27, 22, 17.4f, 0.1f));
    v.push_back(fixa(3, 2, 52, 8, 4.1f, 10, 134.2f, 9, 33, 27, 23.3f, 0.1f));
    v.push_back(fixa(3, 3, 36, 20, 1.5f, 20.5f, 142.5f, 8, 33, 27, 23));
    v.push_back(fixa(3, 4, 28, 6, 0.15f, 6.85f, 86, 5, 25, 18, 14.2f, 0.1f));
    v.push_back(fixa(3, 5, 42, 8, 5, 11, 93.8f, 9, 25, 19, 15));
    v.push_back(fixa(3, 6, 36, 6, 5.7f, 6.85f, 182, 32, 30, 27, 24.3f, 0.1f));
    v.push_back(fixa(3, 7, 60, 6, 4.5f, 12.91f, 132.9f, 10, 28, 24, 21, 0.1f));
    v.push_back(fixa(3, 8, 27, 2.5f, 0.9f, 3.3f, 134.25f, 8, 30, 24, 19.5f, 0.1f));
    // World 4: random hills, fixed star times.
    v.push_back(aleatoria(4, 1, 34, 9, 24, 18, 12));
    v.push_back(aleatoria(4, 2, 38, 9, 36, 27, 18));
    v.push_back(aleatoria(4, 3, 42, 9, 44, 34, 22));
    v.push_back(aleatoria(4, 4, 46, 10, 55, 45, 37));
    v.push_back(aleatoria(4, 5, 50, 10, 36, 27, 19));
    v.push_back(aleatoria(4, 6, 54, 10, 30, 24, 18));
    v.push_back(aleatoria(4, 7, 58, 10, 28, 24, 21));
    v.push_back(aleatoria(4, 8, 62, 10, 30, 25, 20));
    // World 5.
    v.push_back(fixa(5, 1, 30, 7, kNada, kNada, kNada, 14, 20, 14, 11));
    v.push_back(fixa(5, 2, 36, 8.5f, kNada, kNada, kNada, 17, 21, 15, 12));
    v.push_back(fixa(5, 3, 42, 8, kNada, kNada, 93.8f, 18, 24, 17, 13));
    {
        // Random hills without spread: heights 0 and 1 by turns, three units apart.
        LevelSummary r = aleatoria(5, 4, 32, 16, 44, 34, 29);
        r.startHeight = 0.0f;
        r.minHeight = 0.0f;
        r.maxHeight = 1.0f;
        // The finish is point 2 * 32 - 2 = 62, and 62 steps of three units make 186. The four
        // numbers filled in here replace kNada, so they are compared although the level still
        // counts as random.
        r.finish = 186.0f;
        v.push_back(r);
    }
    v.push_back(fixa(5, 5, 36, 8, kNada, kNada, 121.48f, 9, 31, 25, 21, 0.1f));
    v.push_back(fixa(5, 6, 60, 6, 4.5f, 11.91f, kNada, 16, 27, 23, 20, 0.1f));
    // Same hill count, start, height range and finish as level 6 of world 2 and level 5 of world
    // 6; a change to that profile has to be made in all three rows.
    v.push_back(fixa(5, 7, 32, 3, 0, 5, 329 * t, 16, 25, 22.5f, 20));
    v.push_back(fixa(5, 8, 51, 8, 4, 11, 120.17f, 10, 27, 23, 20));
    // World 6: star times from the built-in table.
    v.push_back(comIlhas(fixa(6, 1, 27, 30, 26.8f, 30.5f, 48.7f, 5, 25, 12, 10.1f),
                         {{30.25f, true, 0, 3, 9}, {31.3f, true, 0, 15, 19}}, {{1, 5}, {2, 7}, {3, 16}, {4, 17}}));
    {
        std::vector<IslandSummary> ilhas;
        std::vector<std::pair<int, int>> presos;
        // Nine islands of equal height, eight hills apart, each with a fish at its middle hill: k
        // = 0 covers hills 10 to 16 with fish 0 at 13, k = 8 covers 74 to 80 with fish 8 at 77.
        for (int k = 0; k < 9; ++k) {
            ilhas.push_back({3.8f, true, 0, 10 + 8 * k, 16 + 8 * k});
            presos.push_back({k, 13 + 8 * k});
        }
        v.push_back(comIlhas(fixa(6, 2, 90, 1, -0.6f, 1.4f, 101.4f, 9, 26, 21, 19), ilhas, presos));
    }
    v.push_back(comIlhas(fixa(6, 3, 54, 1, 1, 10.25f, 121.8f, 10, 26, 24, 21.5f),
                         {{15.5f, false, 0, 12, 23}, {17.95f, false, 0, 26, 37}, {6.05f, false, 0, 37, 48}}));
    v.push_back(comIlhas(fixa(6, 4, 40, 30, 24.7f, 33.5f, 92.7f, 10, 25.8f, 21.8f, 19.2f),
                         {{31.3f, true, 0, 8, 13},
                          {38.8f, false, 0, 10, 17},
                          {32.5f, true, 0, 15, 18},
                          {30.5f, true, 0, 19, 25},
                          {37.2f, false, 0, 28, 34}},
                         {{5, 18}, {7, 22}}));
    v.push_back(comIlhas(fixa(6, 5, 32, 3, 0, 5, 329 * t, 9, 28, 26, 24),
                         {{7.166667f, false, 0, 16, 31}, {9.166667f, false, 0, 1, 16}}));
    v.push_back(comIlhas(fixa(6, 6, 32, 3, 0, 8.7f, 107.2f, 8, 25, 23, 21.1f),
                         {{10.5f, true, -2.5f, 7, 9},
                          {7.5f, true, -2.5f, 11, 16},
                          {11.0f, true, -2.5f, 12, 15},
                          {11.7f, false, 0, 20, 24},
                          {7.3f, true, -2.0f, 25, 28},
                          {16.8f, false, 0, 29, 31}},
                         {{5, 14}, {7, 26}}));
    v.push_back(comIlhas(fixa(6, 7, 51, 10, 4.1f, 19.1f, 97.97f, 4, 27, 25.5f, 23.5f),
                         {{15.6f, false, 0, 3, 5},
                          {11.97f, false, 0, 7, 9},
                          {14.35f, false, 0, 11, 13},
                          {10.72f, false, 0, 15, 17},
                          {11.35f, false, 0, 17, 21},
                          {13.6f, false, 0, 21, 24},
                          {21.3f, false, 0, 27, 33},
                          {16.2f, false, 0, 30, 33}},
                         {{1, 19}, {2, 23}}));
    v.push_back(comIlhas(fixa(6, 8, 44, 10, 9.2f, 24.8f, 105.38f, 8, 25.3f, 23.3f, 21.3f),
                         {{11.9f, true, 0, 5, 7},
                          {14.5f, false, 0, 5, 7},
                          {17.1f, false, 0, 5, 7},
                          {12.2f, true, 0, 10, 12},
                          {14.7f, false, 0, 10, 12},
                          {17.2f, false, 0, 10, 12},
                          {19.7f, false, 0, 10, 12},
                          {12.3f, true, 0, 17, 19},
                          {14.8f, false, 0, 17, 19},
                          {17.3f, false, 0, 17, 19},
                          {19.8f, false, 0, 17, 19},
                          {19.8f, true, 0, 23, 26},
                          {28.2f, false, 0, 21, 29},
                          {21.0f, true, 0, 29, 37},
                          {32.2f, false, 0, 27, 35}},
                         {{0, 6}, {1, 11}, {2, 18}, {6, 34}}));
    return v;
}

// Gathers the mismatches of one checkLevel call, so that one failure does not hide the later ones.
class Report {
public:
    // Streams the parts one after another into one line. The stream's default of six significant
    // digits applies, so two floats that differ only beyond that print alike.
    template <typename... T>
    void erro(const T&... partes) {
        std::ostringstream o;
        (o << ... << partes);
        linhas_.push_back(o.str());
    }
    void perto(const char* nome, float obtido, float esperado, float tolerancia = kTolerancia) {
        if (std::isnan(esperado)) {
            return;
        }
        // Written as a negated <= so that a NaN in the loaded level fails; with a plain > it would
        // pass unnoticed. Tolerance 0 demands equal values.
        if (!(std::fabs(obtido - esperado) <= tolerancia)) {
            erro(nome, ": ", obtido, " instead of ", esperado);
        }
    }
    std::vector<std::string> linhas_;
};

}  // namespace

// Built on the first call and deliberately never deleted, so the reference stays valid until the
// program ends, even while other static objects are being destroyed.
const std::vector<LevelSummary>& levelSummaries() {
    static const std::vector<LevelSummary>* resumos = new std::vector<LevelSummary>(montaResumos());
    return *resumos;
}

// Answers from the design table without loading the level, so the game state is untouched. A world
// and level pair that is not in the table gives 0.
float tempoTresEstrelasDaFase(int mundo, int fase) {
    for (const LevelSummary& r : levelSummaries())
        if (r.world == mundo && r.level == fase) return r.stars[2];
    return 0.0f;
}

// Loads the level into the shared game state and compares it with the design; an empty result
// means no check failed. The state is not put back afterwards: it stays on the checked level, so a
// level in play would be lost.
std::vector<std::string> checkLevel(const LevelSummary& r) {
    GameCoreState& s = gameCore();
    s.mundoAtual = r.world;
    s.faseAtual = r.level;
    // Must come before carregaFase: 0.5 is also fixa's default, and without the reset a factor
    // left by the level checked before could be taken for this one's.
    s.fatorDeDeslizamento = 0.5f;
    carregaFase();

    Report rel;
    const int n = s.numeroDeMontanhas;
    if (n != r.hills) {
        rel.erro("hills: ", n, " instead of ", r.hills);
    }
    // A wrong count alone does not stop the check, but n sets the array indices below. From 1
    // upwards chegada is not negative and the height range is never empty.
    if (n < 1 || n > kMaxMontanhas) {
        rel.erro("hills out of range: ", n);
        return rel.linhas_;
    }
    const float* X = s.montanhasX;
    const float* Y = s.montanhasY;
    // The finish is the valley where the last hill begins; that hill, points 2n - 2 to 2n, is the
    // flat run-out. For 36 hills the finish is point 70 and the run-out ends at point 72.
    const int chegada = 2 * n - 2;

    // The profile as the case wrote it (the tail moves only point 0's x).
    rel.perto("start height", Y[0], r.startHeight);
    // The end of the range is exclusive, hence the + 1: the finish counts, the two run-out points
    // do not.
    const auto [lo, hi] = std::minmax_element(Y, Y + chegada + 1);
    rel.perto("lowest point", *lo, r.minHeight);
    rel.perto("highest point", *hi, r.maxHeight);
    if (r.random && *lo < 0.0f) {
        rel.erro("random hills below the ground line: ", *lo);
    }
    rel.perto("finish", X[chegada], r.finish);
    for (int i = 1; i <= chegada; ++i) {
        // Also catches equal and NaN positions. Only the first fault is told, since one bad point
        // can upset many after it.
        if (!(X[i] > X[i - 1])) {
            rel.erro("point ", i, " does not lie right of point ", i - 1);
            break;
        }
    }

    // The tail.
    rel.perto("start x", X[0], -5.0f, 0.0f);
    // Exact comparison works because the expected value is the same single-precision sum. With a
    // finish at 61.2 the run-out points lie at about 69.2 and 77.2.
    rel.perto("run-out x", X[chegada + 1], X[chegada] + 8.0f, 0.0f);
    rel.perto("run-out end x", X[chegada + 2], X[chegada + 1] + 8.0f, 0.0f);
    if (Y[chegada + 1] != Y[chegada] || Y[chegada + 2] != Y[chegada]) {
        rel.erro("run-out is not flat");
    }
    rel.perto("penguin x", s.sPinguim.x, X[1], 0.0f);
    // 0.04 is a double, so the sum is made in double precision and rounded once. With 0.04f the
    // last bit could differ, which zero tolerance would report.
    rel.perto("penguin y", s.sPinguim.y, static_cast<float>(Y[1] + 0.04), 0.0f);

    // Fish, times and settings.
    if (s.numeroDePeixes != r.fish) {
        rel.erro("fish: ", s.numeroDePeixes, " instead of ", r.fish);
    }
    rel.perto("one-star time", s.tempoUmaEstrela, r.stars[0], 0.0f);
    rel.perto("two-star time", s.tempoDuasEstrelas, r.stars[1], 0.0f);
    rel.perto("three-star time", s.tempoTresEstrelas, r.stars[2], 0.0f);
    rel.perto("slide factor", s.fatorDeDeslizamento, r.slideFactor, 0.0f);
    rel.perto("gravity with the finger down", s.gravidadeComToque, r.gravityDown, 0.0f);
    rel.perto("gravity with the finger up", s.gravidadeSemToque, r.gravityUp, 0.0f);

    // Islands: as designed, and above the ground at each of their points.
    if (s.montanhasVoadoras.size() != r.islands.size()) {
        // With different counts the pairs by index would not belong together, and the longer list
        // would be read past the shorter one's end.
        rel.erro("islands: ", s.montanhasVoadoras.size(), " instead of ", r.islands.size());
    } else {
        for (size_t k = 0; k < r.islands.size(); ++k) {
            const FlyingMountain& ilha = *s.montanhasVoadoras[k];
            const IslandSummary& d = r.islands[k];
            // The heights get a margin of a few rounding steps, much tighter than kTolerancia;
            // flags, offset and hill range must match exactly.
            if (std::fabs(ilha.yReference() - d.y) > 1e-5f || ilha.topHillMustBeShown() != d.topShown ||
                ilha.topHillVisibilityOffset() != d.visibilityOffset || ilha.minMountainIndex() != d.firstHill ||
                ilha.maxMountainIndex() != d.lastHill) {
                rel.erro("island ", k, ": y ", ilha.yReference(), ", hills ", ilha.minMountainIndex(), "-",
                         ilha.maxMountainIndex(), " instead of y ", d.y, ", hills ", d.firstHill, "-", d.lastHill);
            }
            // Hill h starts at control point 2h, so hills 5 to 7 are tested at points 10 to 14.
            // The island must clear the ground by more than 0.2 at each; the first point that
            // fails ends the test for that island.
            for (int p = 2 * ilha.minMountainIndex(); p <= 2 * ilha.maxMountainIndex() && p <= chegada; ++p) {
                if (ilha.yTeto()[p] <= Y[p] + 0.2f) {
                    rel.erro("island ", k, " reaches down to the ground at point ", p);
                    break;
                }
            }
        }
    }
    // A pair does not name its island, so all are searched and one match is enough. In level 8 of
    // world 6, hill 6 lies under three stacked islands, and fish 0 may rest on any of them.
    for (const auto& [peixe, morro] : r.pinnedFish) {
        bool achou = false;
        for (const auto& ilha : s.montanhasVoadoras) {
            const Vec2 chao = ilha->getFloorFirstPointForMountainIndex(morro);
            // Equality is exact, so 0.05 has to stay a double here, as with the penguin's height
            // above.
            if (ilha->checkIfIndexBelongsToFlyingMountain(morro) && s.peixes[peixe].x == chao.x &&
                s.peixes[peixe].y == static_cast<float>(chao.y + 0.05)) {
                achou = true;
            }
        }
        if (!achou) {
            rel.erro("fish ", peixe, " does not lie on an island floor at hill ", morro);
        }
    }
    return rel.linhas_;
}
