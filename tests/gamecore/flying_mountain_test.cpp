// Floating mountains: points, index ranges, meshes, contact and queries.
#include <cmath>

#include "gamecore_fixture.h"

namespace {

// Checks a floating island through the range and bounds it keeps from its points, the meshes built
// from them, the side a penguin touches, and the x and index queries. Most tests share one flat
// island, already meshed, so the expected numbers can be worked out by hand. The contact tests
// look up the surface column under the penguin first, then pass it on with the current and
// previous positions; the answer is 0 for the floor, 1 for the underside and 2 for no contact.
// Vertex rows are addressed by hill index, kColunas + 3 vertices apart.
constexpr int kColunas = 80;
constexpr float kRaio = 0.06f;

// An island over hill indices 3 to 5 (points at 3 ... 6): a flat floor 0.5 above its
// reference height 2 and a flat underside 0.5 below it, laid over x = 6 ... 12.
FlyingMountain ilhaPlana() {
    FlyingMountain ilha(2.0f, true, 0.5f);
    for (int i = 3; i <= 6; ++i) {
        // Heights are offsets from the reference: 2 + 0.5 gives the floor at 2.5, 2 - 0.5 the
        // underside at 1.5. Each index gets two points, so index 3 has x = 6 and x = 7.
        ilha.addNewPointToMountainAtIndex(i, static_cast<float>(2 * i), 0.5f, -0.5f, static_cast<float>(2 * i + 1),
                                          0.5f, -0.5f);
    }
    // Must follow the points and precede any contact check, because colunaSob reads these
    // vertices. The 20 rows leave room for hill indices 0 to 19.
    ilha.generateVertexesWithNumberOfMountains(20, kColunas, geloTexCoords, 0.5f);
    return ilha;
}

// Row position of the surface column under x on hill 3 (x 6 ... 8), as the physics finds it.
int colunaSob(const FlyingMountain& ilha, float x) {
    Vec2 linha[kColunas];
    // Surface vertices start two places into the row, so hill 3 is read from 3 * 83 + 2 = 251
    // onwards.
    for (int i = 0; i < kColunas; ++i) linha[i] = ilha.verticeDoChao(3 * (kColunas + 3) + 2 + i);
    // Adding 2 turns a position among the surface vertices back into a position in the whole row.
    return indexMaxBeforeXValue(linha, 0, kColunas - 1, x) + 2;
}

int contato(const FlyingMountain& ilha, Vec2* s, Vec2 anterior, Vec2* normal, Vec2* tangente) {
    float distancia = 10.0f;
    return ilha.determinaPosicaoDoPinguim(nullptr, normal, tangente, &distancia, 3, colunaSob(ilha, s->x), kRaio,
                                          kColunas, s, anterior);
}

TEST(FlyingMountain, PointsSetTheIndexRangeTopAndValley) {
    const FlyingMountain ilha = ilhaPlana();
    EXPECT_EQ(ilha.minMountainIndex(), 3);
    EXPECT_EQ(ilha.maxMountainIndex(), 6);
    EXPECT_EQ(ilha.topHillYCoordinate(), 2.5f);
    EXPECT_EQ(ilha.lowestValleyYCoordinate(), 1.5f);
    EXPECT_EQ(ilha.getFloorFirstPointForMountainIndex(4).x, 8.0f);
    EXPECT_EQ(ilha.getCeilingSecondPointForMountainIndex(4).y, 1.5f);
    EXPECT_EQ(ilha.getFloorFirstPointForMountainIndex(2).x, 0.0f);  // outside: (0, 0)
}

TEST(FlyingMountain, IndicesOutsideOneToNinetyNineAreIgnored) {
    FlyingMountain ilha(1.0f);
    // 0 and 100 are the nearest indices on either side of the accepted range; -1 for both ends
    // marks an island that still has no points.
    ilha.addNewPointToMountainAtIndex(0, 1, 1, 1, 2, 2, 2);
    ilha.addNewPointToMountainAtIndex(100, 1, 1, 1, 2, 2, 2);
    EXPECT_EQ(ilha.minMountainIndex(), -1);
    EXPECT_EQ(ilha.maxMountainIndex(), -1);
    EXPECT_FALSE(ilha.checkIfPointXCoordinateBelongsToMountain(1.5f));
    EXPECT_EQ(ilha.getFlyingMountainLastFloorPoint().x, 0.0f);
    // An empty island builds no triangles (the count would be negative).
    ilha.generateBuffersWithVertexesSize(0, 10, kColunas);
    // With no hills, the formula of the mesh test would give 0 - 6 = -6.
    EXPECT_EQ(ilha.numeroDeIndices(), 0);
}

TEST(FlyingMountain, MeshesItsHillsWithTheGroundFan) {
    FlyingMountain ilha = ilhaPlana();
    ilha.generateBuffersWithVertexesSize(20 * (kColunas + 3), 20, kColunas);
    // Three hills give 3 * 83 * 3 - 6 = 741 indices.
    EXPECT_EQ(ilha.numeroDeIndices(), 3 * (kColunas + 3) * 3 - 6);
    // Rows 3, 4 and 5: surface at 2.5 (floor) and 1.5 (ceiling), bottoms at the reference.
    for (int h = 3; h <= 5; ++h) {
        const int b = h * (kColunas + 3);
        EXPECT_EQ(ilha.verticeDoChao(b + 10).y, 2.5f);
        EXPECT_EQ(ilha.verticeDoTeto(b + 10).y, 1.5f);
        EXPECT_EQ(ilha.verticeDoChao(b).y, 2.0f);
        // The first surface vertex lies at the hill's right end: x = 8 for hill 3, which starts at
        // x = 6.
        EXPECT_EQ(ilha.verticeDoChao(b + 2).x, static_cast<float>(2 * h + 2));
    }
    EXPECT_EQ(ilha.verticeDoChao(6 * (kColunas + 3) + 10).y, 0.0f);  // index 6 only ends hill 5
    // Indices count from the start of the whole buffer, so the first one is 249, not 0.
    EXPECT_EQ(ilha.verticesIndices()[0], 3 * (kColunas + 3));
}

TEST(FlyingMountain, APenguinJustAboveTheFloorIsPushedOutToItsRadius) {
    const FlyingMountain ilha = ilhaPlana();
    Vec2 s{7.0f, 2.55f}, normal, tangente;
    EXPECT_EQ(contato(ilha, &s, {6.98f, 2.56f}, &normal, &tangente), 0);
    // The floor at 2.5 plus the radius 0.06 gives 2.56.
    EXPECT_NEAR(s.y, 2.56f, 1e-5);
    EXPECT_NEAR(normal.y, 1.0f, 1e-6);
    EXPECT_NEAR(tangente.x, 1.0f, 1e-6);
}

TEST(FlyingMountain, APenguinThatFellThroughTheFloorInOneFrameIsCaught) {
    const FlyingMountain ilha = ilhaPlana();
    // At 2.2 the penguin is already 0.3 below the floor, farther than its radius; the previous
    // height, 2.8, shows that it came from above.
    Vec2 s{7.0f, 2.2f}, normal, tangente;
    EXPECT_EQ(contato(ilha, &s, {6.95f, 2.8f}, &normal, &tangente), 0);
    EXPECT_NEAR(s.y, 2.56f, 1e-5);
}

TEST(FlyingMountain, APenguinUnderTheIslandBumpsItsUnderside) {
    const FlyingMountain ilha = ilhaPlana();
    Vec2 s{7.0f, 1.4f}, normal, tangente;
    EXPECT_EQ(contato(ilha, &s, {6.98f, 1.35f}, &normal, &tangente), 1);
    // The underside keeps three radii of clearance, not one: 1.5 - 0.18 = 1.32, so the penguin
    // moves down from 1.4.
    EXPECT_NEAR(s.y, 1.5f - 3 * kRaio, 1e-5);
    EXPECT_NEAR(normal.y, -1.0f, 1e-6);
}

TEST(FlyingMountain, APenguinWellClearOfTheIslandIsLeftAlone) {
    const FlyingMountain ilha = ilhaPlana();
    for (const float y : {3.5f, 0.5f}) {
        Vec2 s{7.0f, y}, normal, tangente;
        EXPECT_EQ(contato(ilha, &s, {6.98f, y}, &normal, &tangente), 2) << y;
        EXPECT_EQ(s.y, y);
    }
    // A hill index outside the island.
    Vec2 s{3.0f, 2.5f}, normal, tangente;
    float distancia = 1.0f;
    EXPECT_EQ(ilha.determinaPosicaoDoPinguim(nullptr, &normal, &tangente, &distancia, 1, 10, kRaio, kColunas, &s, s), 2);
}

TEST(FlyingMountain, SegmentsCrossWhenTheyMeetOrLieOnOneLine) {
    struct Case {
        float c[8];
        bool cruza;
    };
    const Case casos[] = {
        {{0, 0, 2, 2, 0, 2, 2, 0}, true},
        {{0, 0, 2, 2, 3, 3, 4, 4}, true},  // collinear, even apart
        {{0, 0, 2, 2, 0, 1, 1, 2}, false},
        {{0, 0, 2, 0, 2, 0, 3, 1}, true},  // touching
    };
    for (const Case& c : casos) {
        // Each row holds two segments as x, y pairs, the first four numbers being the first
        // segment.
        EXPECT_EQ(isCross(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7]), c.cruza);
    }
}

TEST(FlyingMountain, BelongsStrictlyBetweenItsFirstAndLastFloorX) {
    const FlyingMountain ilha = ilhaPlana();
    EXPECT_FALSE(ilha.checkIfPointXCoordinateBelongsToMountain(6.0f));
    EXPECT_TRUE(ilha.checkIfPointXCoordinateBelongsToMountain(6.01f));
    // The end is the first floor point of index 6, at 12, and not its second one at 13.
    EXPECT_FALSE(ilha.checkIfPointXCoordinateBelongsToMountain(12.0f));
    EXPECT_TRUE(ilha.checkIfIndexBelongsToFlyingMountain(6));
    EXPECT_FALSE(ilha.checkIfIndexBelongsToFlyingMountain(7));
}

}  // namespace
