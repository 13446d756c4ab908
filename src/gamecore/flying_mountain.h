// FlyingMountain: a floating island of the world of floating mountains (world 6). It has a
// walkable top (the floor) and an underside (the ceiling) meeting at its reference height.
// The level table makes the islands and gives them their points; the level start meshes
// them; the physics asks them for contact and the magic penguin's teleport for landing
// points; the camera keeps a marked island's top in view.
//
// An island spans hill indices minMountainIndex ... maxMountainIndex - 1 with the same
// addressing as the ground: hill index i owns points 2i and 2i+1, and its mesh row starts
// at vertex i * (C + 3), C being the level's columns per hill.
//
// Depends on: the game core's value types and sprite records. The GL buffers and the drawing
// are in flying_mountain_gl.cpp, a drawing file of the core; they call GL only while a context
// is current.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamecore/sprite_records.h"
#include "gamecore/types.h"

class FlyingMountain {
public:
    static constexpr int kPontos = 201;
    static constexpr int kMaxColunas = 80;  // columns a hill (verticesPorMontanha) at most

    // initWithYReference:, initWithYReference:TopHillMustBeShown:,
    // initWithYReference:TopHillMustBeShown:TopHillVisibilityOffset:
    explicit FlyingMountain(float yReference);
    FlyingMountain(float yReference, bool topHillMustBeShown);
    FlyingMountain(float yReference, bool topHillMustBeShown, float topHillVisibilityOffset);

    // Sets both points of hill index i (1 to 99; other indices change nothing). The deltas
    // are offsets from the reference height: up for the floor, down for the ceiling.
    void addNewPointToMountainAtIndex(int i, float firstPointX, float yUpFirstPointDelta,
                                      float yDownFirstPointDelta, float secondPointX,
                                      float yUpSecondPointDelta, float yDownSecondPointDelta);

    // Builds the floor and ceiling meshes (N hills, C columns a hill).
    void generateVertexesWithNumberOfMountains(int numberOfMountains, int vertexesPerMountain,
                                               const SpriteRecord& texCoords, float slideFactor);
    // Builds the triangle indices and the four static-draw buffers: floor, ceiling, texture
    // coordinates and indices.
    void generateBuffersWithVertexesSize(int vertexesSize, int numberOfMountains, int vertexesPerMountain);
    // Draws the floor piece, then the ceiling piece, with the given texture.
    void drawWithVertexesPerMountain(int vertexesPerMountain, unsigned textureId, int numberOfMountains) const;
    void deleteBuffers();

    // Contact with the penguin: 0 floor contact, 1 ceiling contact, 2 none. May move the
    // penguin (sPinguim) and write the normal, the tangent and the distance.
    int determinaPosicaoDoPinguim(const float* montanhas, Vec2* normal, Vec2* tangencial,
                                  float* distPinguimMontanha, int indexMontanha, int indexProximaMontanha,
                                  float raioPinguim, int verticesPorMontanha, Vec2* sPinguim,
                                  Vec2 sPinguimAnterior) const;
    // The crossing guard: catches a penguin that passed through the floor (or the ceiling)
    // between two frames.
    int determinaPosicaoDoPinguimChecandoSeAtravessouMontanha(int indexMontanha, float raioPinguim,
                                                              int verticesPorMontanha, Vec2 sPinguim,
                                                              Vec2 sPinguimAnterior, Vec2* sPinguimFuturo,
                                                              int posicaoAtualDoPinguim, bool checarTeto,
                                                              Vec2* proximoPontoDaMontanhaASerPercorrido) const;

    Vec2 getFloorFirstPointForMountainIndex(int i) const { return getPointForMountainIndex(i, false, false); }
    Vec2 getFloorSecondPointForMountainIndex(int i) const { return getPointForMountainIndex(i, false, true); }
    Vec2 getCeilingFirstPointForMountainIndex(int i) const { return getPointForMountainIndex(i, true, false); }
    Vec2 getCeilingSecondPointForMountainIndex(int i) const { return getPointForMountainIndex(i, true, true); }
    Vec2 getPointForMountainIndex(int i, bool forCeiling, bool isSecondPoint) const;

    bool checkIfIndexBelongsToFlyingMountain(int i) const;
    bool checkIfPointXCoordinateBelongsToMountain(float x) const;
    Vec2 getFlyingMountainFirstFloorPoint() const;
    Vec2 getFlyingMountainLastFloorPoint() const;

    bool topHillMustBeShown() const { return topHillMustBeShown_; }
    float topHillYCoordinate() const { return topHillYCoordinate_; }
    float topHillVisibilityOffset() const { return topHillVisibilityOffset_; }

    // Read access for the drawing code and tests.
    float yReference() const { return yReference_; }
    int minMountainIndex() const { return minMountainIndex_; }
    int maxMountainIndex() const { return maxMountainIndex_; }
    int numeroDeIndices() const { return numeroDeIndices_; }
    float lowestValleyYCoordinate() const { return lowestValleyYCoordinate_; }
    const float* xMontanhas() const { return xMontanhas_; }
    const float* yMontanhas() const { return yMontanhas_; }
    const float* xTeto() const { return xTeto_; }
    const float* yTeto() const { return yTeto_; }
    // Mesh vertex k of the floor or the ceiling ((0, 0) outside the built rows).
    Vec2 verticeDoChao(int k) const { return at(montanhasVertices_, k); }
    Vec2 verticeDoTeto(int k) const { return at(tetoVertices_, k); }
    const std::vector<uint16_t>& verticesIndices() const { return verticesIndices_; }

private:
    // The GL half of generateBuffersWithVertexesSize.
    void montaBuffersGL();
    static Vec2 at(const std::vector<Vec2>& v, int k) {
        return (k >= 0 && static_cast<size_t>(k) < v.size()) ? v[static_cast<size_t>(k)] : Vec2{};
    }

    float xMontanhas_[kPontos] = {};
    float yMontanhas_[kPontos] = {};
    float xTeto_[kPontos] = {};
    float yTeto_[kPontos] = {};
    float yReference_ = 0.0f;
    // Meshes, sized to the island's rows when built (row i at i * (C + 3)).
    std::vector<Vec2> montanhasVertices_;
    std::vector<Color> montanhasCores_;
    std::vector<Vec2> montanhasTexCoords_;
    std::vector<Vec2> tetoVertices_;
    std::vector<uint16_t> verticesIndices_;
    unsigned tetoVertexBuffer_ = 0, montanhasVertexBuffer_ = 0, montanhasIndicesBuffer_ = 0, montanhasTexBuffer_ = 0;
    int ultimaLinha_ = -1;  // last row built by generateVertexes
    int minMountainIndex_ = -1;
    int maxMountainIndex_ = -1;
    int numeroDeIndices_ = 0;
    bool topHillMustBeShown_ = false;
    float topHillYCoordinate_ = 0.0f;
    float lowestValleyYCoordinate_ = 0.0f;
    float topHillVisibilityOffset_ = 0.0f;
};

// YES when segments A-B and C-D meet, touching and collinear included.
bool isCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);
