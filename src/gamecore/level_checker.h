// Level checker: loads a level through the level table and compares it with the numbers its
// design gives (hill count, start height, height range, finish line, fish, star times, own
// settings, floating islands and pinned fish), plus the rules every level keeps (start shift,
// run-out, penguin start, islands above the ground). Used by the tests and when authoring
// levels.
//
// Depends on: the game core (level table, state).
#pragma once
#include <string>
#include <vector>

// A floating island as the design gives it.
struct IslandSummary {
    float y;
    bool topShown;
    float visibilityOffset;
    int firstHill, lastHill;
};

// What the design of one level gives. NaN marks a number the design does not give.
struct LevelSummary {
    int world, level;
    int hills;                 // N
    bool random;               // hills drawn at each start
    float startHeight;         // height of point 0
    float minHeight, maxHeight;  // heights of points 0 to 2N-2
    float finish;              // x of point 2N-2
    int fish;                  // fish count after placement
    float stars[3];            // one, two, three stars (world 6: the built-in table)
    float slideFactor;         // fatorDeDeslizamento
    float gravityDown, gravityUp;  // gravidadeComToque, gravidadeSemToque
    std::vector<IslandSummary> islands;
    std::vector<std::pair<int, int>> pinnedFish;  // (fish number, hill index of its island)
};

// The designs of all 48 levels, world by world.
const std::vector<LevelSummary>& levelSummaries();
// The three-star time of level `fase` of world `mundo` as its design gives it (world 6: the
// built-in table); 0 for a level without a design of its own (worlds 7 and 8: random hills).
float tempoTresEstrelasDaFase(int mundo, int fase);

// Loads the level (mundoAtual, faseAtual, fatorDeDeslizamento 0.5, then carregaFase) and
// returns one line per mismatch; empty when the level holds to its design.
std::vector<std::string> checkLevel(const LevelSummary& summary);
