// The penguin's sprites (see penguin_sprites.h).
#include "gamecore/penguin_sprites.h"

#include <utility>

#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"

// Corner 0 (left-top), corner 1 (left-bottom), corner 2 (right-top), corner 3 (right-bottom),
// then the anchor's offset from corner 0.
const SpriteRecord normalAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
// Same width (0.2773), height (0.2188) and anchor as the open-arm walking record, so swapping the
// two while walking changes the picture but not the size or place of the quad.
const SpriteRecord normalAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
// The diving picture is wider and lower than the walking one, 0.4687 by 0.1641 of the sheet, and
// has its own anchor. The quad therefore changes shape when a dive starts, while the anchor stays
// at the origin.
const SpriteRecord normalMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
// Both flying records measure 0.4688 by 0.1953 with the same anchor, so the wing beat swaps
// pictures without making the penguin jump.
const SpriteRecord normalVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord normalVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
// From here on each outfit repeats the normal outfit's figures, pose by pose, because the sheets
// share one layout. The records are still separate objects: a change to the normal ones does not
// reach the others, so a new layout for all sheets has to be entered in every group.
const SpriteRecord kidsAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord kidsAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord kidsMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord kidsVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord kidsVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord superAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord superAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord superMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord superVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord superVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord pinguinetteAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord pinguinetteAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord pinguinetteMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord pinguinetteVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord pinguinetteVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord magoAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord magoAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord magoMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord magoVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord magoVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord soldadoAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord soldadoAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord soldadoMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord soldadoVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord soldadoVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord ninjaAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord ninjaAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord ninjaMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord ninjaVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord ninjaVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord greaserAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord greaserAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord greaserMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord greaserVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord greaserVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord zumbiAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord zumbiAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord zumbiMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord zumbiVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord zumbiVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord punkAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord punkAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord punkMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord punkVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord punkVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord barbaroAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord barbaroAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord barbaroMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord barbaroVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord barbaroVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord bombeiroAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord bombeiroAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord bombeiroMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord bombeiroVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord bombeiroVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord ursoAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord ursoAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord ursoMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
const SpriteRecord ursoVoarBracoabertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord ursoVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};
const SpriteRecord spaceAndarBracoabertoTexCoords = {{0.5469f, 0.2578f, 0.5469f, 0.4766f, 0.8242f, 0.2578f, 0.8242f, 0.4766f, 0.1523f, 0.168f}};
const SpriteRecord spaceAndarBracofechadoTexCoords = {{0.0391f, 0.5078f, 0.0391f, 0.7266f, 0.3164f, 0.5078f, 0.3164f, 0.7266f, 0.1523f, 0.168f}};
const SpriteRecord spaceMergulhoTexCoords = {{0.0391f, 0.2031f, 0.0391f, 0.3672f, 0.5078f, 0.2031f, 0.5078f, 0.3672f, 0.2422f, 0.125f}};
// The POSES macro cannot paste this spelling, so the table entry for this outfit is written out by
// hand. Renaming the record means changing that entry too.
const SpriteRecord spaceVoarBracoAbertoTexCoords = {{0.3906f, 0.5078f, 0.3906f, 0.7031f, 0.8594f, 0.5078f, 0.8594f, 0.7031f, 0.2422f, 0.1465f}};
const SpriteRecord spaceVoarBracofechadoTexCoords = {{0.3906f, 0.7422f, 0.3906f, 0.9375f, 0.8594f, 0.7422f, 0.8594f, 0.9375f, 0.2422f, 0.1465f}};

namespace {

// The five pose records of one outfit, in the pose rule's order.
struct Poses {
    // On the ground without a touch.
    const SpriteRecord* andaAberto;
    // On the ground with a touch, and also the pose that a forced choice gives whatever the
    // penguin is doing.
    const SpriteRecord* andaFechado;
    // In the air without a touch, on beats 5 to 8 of the wing counter.
    const SpriteRecord* voaAberto;
    // In the air without a touch, on beats 1 to 4, or all the time when the caller has no wing
    // counter.
    const SpriteRecord* voaFechado;
    // In the air with a touch. The wing counter keeps stepping meanwhile, but does not affect this
    // pose.
    const SpriteRecord* mergulho;
};

// Pastes the outfit's prefix onto the five record names. The pointers fill Poses by position and
// all have the same type, so two names in the wrong order would still compile and simply show the
// wrong pose.
#define POSES(w)                                                                                \
    Poses{&w##AndarBracoabertoTexCoords, &w##AndarBracofechadoTexCoords, &w##VoarBracoabertoTexCoords, \
          &w##VoarBracofechadoTexCoords, &w##MergulhoTexCoords}

// By PenguinType: 0 normal, 1 kids, 2 super, 3 pinguinette, 4 mago, 5 soldado, 6 ninja,
// 7 greaser, 8 zumbi, 9 punk, 10 barbaro, 11 bombeiro, 12 urso, 13 space (whose flying-open
// record is spelled with a capital A).
const Poses kPosesDasRoupas[] = {
    POSES(normal),  POSES(kids),  POSES(super),   POSES(pinguinette), POSES(mago),
    POSES(soldado), POSES(ninja), POSES(greaser), POSES(zumbi),       POSES(punk),
    POSES(barbaro), POSES(bombeiro), POSES(urso),
    Poses{&spaceAndarBracoabertoTexCoords, &spaceAndarBracofechadoTexCoords, &spaceVoarBracoAbertoTexCoords,
          &spaceVoarBracofechadoTexCoords, &spaceMergulhoTexCoords},
};
#undef POSES

// The classic penguin drawn from the world atlas.
const Poses kPosesDoAtlas{&pinguimTexCoordsAndaAsa, &pinguimTexCoordsAnda, &pinguimTexCoordsVoaAsa1,
                          &pinguimTexCoordsVoaAsa2, &pinguimTexCoordsVoa};

// Counted from the table itself, 14 at present, so the range check in carregaPinguim follows when
// an outfit is added at the end.
constexpr int kRoupas = static_cast<int>(sizeof kPosesDasRoupas / sizeof kPosesDasRoupas[0]);

}  // namespace

// Builds the four corners of a quad whose anchor lies at (x, y), with 2 * tamanho world units to
// one texture unit in both directions. The record's last two floats are read here as a position in
// the texture, on the same scale as the corners. The outfit branch of carregaPinguim reads them as
// an offset from corner 0, so a record made for one formula gives a displaced quad in the other.
void verticesFromTexCoord(Vec2* destino, const SpriteRecord& registro, float x, float y, float tamanho) {
    // Two opposite corners are enough, since the rectangle's other corners repeat the same values:
    // t[0] and t[4] are the left and right edges, t[1] and t[3] the top and bottom.
    const float* t = registro.c;
    const float u4 = t[8], v4 = t[9];
    // With x = 0 and tamanho = 1.75 the scale is 3.5: a left edge at 0.20 and an anchor at 0.26
    // give 3.5 * -0.06 = -0.21, to the left of the anchor.
    const float esquerda = x + 2.0f * tamanho * (t[0] - u4);
    const float direita = x + 2.0f * tamanho * (t[4] - u4);
    // The subtraction turns the vertical axis over, because v grows downwards in these records and
    // y grows upwards. A top edge at 0.10 with the anchor at 0.14 gives y + 0.14 at the same scale
    // of 3.5.
    const float topo = y - 2.0f * tamanho * (t[1] - v4);
    const float base = y - 2.0f * tamanho * (t[3] - v4);
    // The corners go out in the order the record keeps its texture coordinates, so vertex i
    // belongs to the pair c[2i], c[2i + 1].
    destino[0] = {esquerda, topo};
    destino[1] = {esquerda, base};
    destino[2] = {direita, topo};
    destino[3] = {direita, base};
}

// Chooses one of the five records and writes only its address to registro, so the records must
// outlive that pointer. The checks run in order: a forced pose first, then the freeze, then the
// wing beat, then ground or air combined with touch. On a freeze registro keeps what it held
// before, which may be null if no pose was ever chosen.
void carregaTexturaPinguim(const SpriteRecord** registro, bool andando, bool tocando, int* batidaDeAsa,
                           bool forcado, const SpriteRecord& andaAberto, const SpriteRecord& andaFechado,
                           const SpriteRecord& voaAberto, const SpriteRecord& voaFechado,
                           const SpriteRecord& mergulho) {
    // 1.
    if (forcado) {
        *registro = &andaFechado;
        // Leaves before the game state is looked at and before the wing counter moves, so a forced
        // pose works with no race running and does not disturb the beat.
        return;
    }
    // 2. The pose freezes while the race is not running.
    const GameCoreState& s = gameCore();
    // The end flag is tested as well as the state, so the pose stops as soon as the finish is
    // reached even if the state still says running. The wing counter stops with it.
    if (s.gameState != kGameStateRodando || s.chegouNoFimDaFase) return;
    // 3. The wing beat: 1 to 8, one step a frame.
    int batida = 0;
    // The counter belongs to the caller and lives between frames, one for each penguin drawn.
    // Without one, batida stays 0 and the flying pose is the closed-arm one throughout.
    if (batidaDeAsa != nullptr) {
        *batidaDeAsa = *batidaDeAsa >= 8 ? 1 : *batidaDeAsa + 1;
        // A counter at 4 becomes 5 and switches to the open arms; one at 8 goes back to 1 and
        // closes them. A fresh 0 becomes 1, so each picture lasts four frames.
        batida = *batidaDeAsa;
    }
    // 4.
    if (andando) {
        *registro = tocando ? &andaFechado : &andaAberto;
    } else if (tocando) {
        *registro = &mergulho;
    } else {
        *registro = batida > 4 ? &voaAberto : &voaFechado;
    }
}

// Updates both the pose and the quad of one penguin, around an anchor at the origin. The quad is
// rebuilt on every call that has a record, even when the pose is frozen. A frozen call keeps the
// record chosen earlier, so after a change of outfit or sheet it takes forcado to get a record
// from the new set.
void carregaPinguim(const SpriteRecord** registro, Vec2* vertices, bool andando, bool tocando, int* batidaDeAsa,
                    bool forcado, int tipo, bool doAtlas) {
    // 1. The outfit's records.
    const bool classicoDoAtlas = tipo == kPenguinClassic && doAtlas;
    // The atlas set is used only for the classic type drawn from the atlas; other types ignore
    // doAtlas. A type outside the table, such as -1 or 14, falls back to entry 0 instead of
    // reading past the array.
    const Poses& p = classicoDoAtlas ? kPosesDoAtlas : kPosesDasRoupas[(tipo >= 0 && tipo < kRoupas) ? tipo : 0];
    // 2.
    carregaTexturaPinguim(registro, andando, tocando, batidaDeAsa, forcado, *p.andaAberto, *p.andaFechado,
                          *p.voaAberto, *p.voaFechado, *p.mergulho);
    // Read back through registro because the call above may have left the earlier choice in place.
    const SpriteRecord* r = *registro;
    // Null means the pose was frozen before a first one was chosen. The vertices are then left as
    // they were.
    if (r == nullptr) return;
    // 3. The quad around the anchor.
    if (classicoDoAtlas) {
        // The atlas records carry their anchor as an atlas position, which is what this function
        // expects. The size 1.75 makes 3.5 units to one texture unit on both axes.
        verticesFromTexCoord(vertices, *r, 0.0f, 0.0f, 1.75f);
        // The formula below reads the anchor differently and must not run on an atlas record.
        return;
    }
    const float* t = r->c;
    // Here the anchor is an offset from the left-top corner, so the sprite's place on the sheet
    // drops out and only its width and height matter.
    const float a = t[8], b = t[9];
    // The horizontal scale is half the vertical one, 0.875 against 1.75. For the normal walking
    // record the left edge is -0.875 * 0.1523, about -0.133.
    const float esquerda = -0.875f * a;
    // What remains of the width to the right of the anchor: 0.875 * (0.2773 - 0.1523), about 0.109
    // for the same record.
    const float direita = 0.875f * (t[4] - t[0] - a);
    // Positive because the anchor lies below the top edge: 1.75 * 0.168 = 0.294.
    const float topo = 1.75f * b;
    // What remains of the height below the anchor, turned downwards: -1.75 * (0.2188 - 0.168),
    // about -0.089.
    const float base = -1.75f * (t[3] - t[1] - b);
    // Same corner order as verticesFromTexCoord, so both branches match the record's texture
    // coordinates.
    vertices[0] = {esquerda, topo};
    vertices[1] = {esquerda, base};
    vertices[2] = {direita, topo};
    vertices[3] = {direita, base};
}

// Keeps the player's record, quad and wing counter in the shared game state. Each unforced call
// during a running race moves the wings one step, so a second call in the same frame would make
// them beat twice as fast.
void GameLogic::carregaTexturaPinguim(bool forcado) {
    // The player's penguin: its outfit, on the world atlas when its sheet is the atlas.
    GameCoreState& s = gameCore();
    // The flag pinguimAndando is passed inverted: the walking poses are for when it is false, the
    // same reading recordCurrentRace uses for its walking mark.
    carregaPinguim(&s.coordenadasDoPinguim, s.verticesDoPinguim, !s.pinguimAndando, s.tocandoTela,
                   &s.batidaDeAsaPinguim, forcado, s.tipoDoPinguimDoUsuario, s.texturaDoPinguim == s.texturas[0]);
}

// Takes the poses in the same order as Poses. The name is moved in, but the records are kept as
// pointers, so they must live at least as long as this object.
TextureTestObject::TextureTestObject(std::string textureName, const SpriteRecord* andarBracoabertoTexCoords,
                                     const SpriteRecord* andarBracofechadoTexCoords,
                                     const SpriteRecord* voarBracoabertoTexCoords,
                                     const SpriteRecord* voarBracofechadoTexCoords,
                                     const SpriteRecord* mergulhoTexCoords)
    : textureName_(std::move(textureName)), andarBracoaberto_(andarBracoabertoTexCoords),
      andarBracofechado_(andarBracofechadoTexCoords), voarBracoaberto_(voarBracoabertoTexCoords),
      voarBracofechado_(voarBracofechadoTexCoords), mergulho_(mergulhoTexCoords) {}

// The result does not depend on the type passed in: each call gives the normal penguin's sheet and
// poses.
TextureTestObject TextureTestManager::getTextureTestObjectForPenguin(int) {
    // The records are namespace constants that last for the whole run, so the returned object may
    // be kept freely.
    return TextureTestObject("Normal_Penguin.png", &normalAndarBracoabertoTexCoords,
                             &normalAndarBracofechadoTexCoords, &normalVoarBracoabertoTexCoords,
                             &normalVoarBracofechadoTexCoords, &normalMergulhoTexCoords);
}
