// The penguin's sprites: the pose records of the outfit sheets, the quads built from sprite
// records, the pose rule with its wing beat, and the table of the test sheet.
//
// A sheet record has the form of an atlas record (sprite_records.h), except that its pair 4 is
// the anchor's offset from corner 0 rather than the anchor itself. Every outfit sheet lays its
// five poses at the same places (assets/art/penguin_sheets.json).
//
// No GL here: the records and quads are plain data that the scene drawing hands to the GL.
#pragma once
#include <string>

#include "gamecore/sprite_records.h"
#include "gamecore/types.h"

// Pose records of each outfit: walking with wings open, walking with wings closed, dive,
// flying with wings open, flying with wings closed.
extern const SpriteRecord normalAndarBracoabertoTexCoords, normalAndarBracofechadoTexCoords,
    normalMergulhoTexCoords, normalVoarBracoabertoTexCoords, normalVoarBracofechadoTexCoords;
extern const SpriteRecord kidsAndarBracoabertoTexCoords, kidsAndarBracofechadoTexCoords,
    kidsMergulhoTexCoords, kidsVoarBracoabertoTexCoords, kidsVoarBracofechadoTexCoords;
extern const SpriteRecord superAndarBracoabertoTexCoords, superAndarBracofechadoTexCoords,
    superMergulhoTexCoords, superVoarBracoabertoTexCoords, superVoarBracofechadoTexCoords;
extern const SpriteRecord pinguinetteAndarBracoabertoTexCoords, pinguinetteAndarBracofechadoTexCoords,
    pinguinetteMergulhoTexCoords, pinguinetteVoarBracoabertoTexCoords, pinguinetteVoarBracofechadoTexCoords;
extern const SpriteRecord magoAndarBracoabertoTexCoords, magoAndarBracofechadoTexCoords,
    magoMergulhoTexCoords, magoVoarBracoabertoTexCoords, magoVoarBracofechadoTexCoords;
extern const SpriteRecord soldadoAndarBracoabertoTexCoords, soldadoAndarBracofechadoTexCoords,
    soldadoMergulhoTexCoords, soldadoVoarBracoabertoTexCoords, soldadoVoarBracofechadoTexCoords;
extern const SpriteRecord ninjaAndarBracoabertoTexCoords, ninjaAndarBracofechadoTexCoords,
    ninjaMergulhoTexCoords, ninjaVoarBracoabertoTexCoords, ninjaVoarBracofechadoTexCoords;
extern const SpriteRecord greaserAndarBracoabertoTexCoords, greaserAndarBracofechadoTexCoords,
    greaserMergulhoTexCoords, greaserVoarBracoabertoTexCoords, greaserVoarBracofechadoTexCoords;
extern const SpriteRecord zumbiAndarBracoabertoTexCoords, zumbiAndarBracofechadoTexCoords,
    zumbiMergulhoTexCoords, zumbiVoarBracoabertoTexCoords, zumbiVoarBracofechadoTexCoords;
extern const SpriteRecord punkAndarBracoabertoTexCoords, punkAndarBracofechadoTexCoords,
    punkMergulhoTexCoords, punkVoarBracoabertoTexCoords, punkVoarBracofechadoTexCoords;
extern const SpriteRecord barbaroAndarBracoabertoTexCoords, barbaroAndarBracofechadoTexCoords,
    barbaroMergulhoTexCoords, barbaroVoarBracoabertoTexCoords, barbaroVoarBracofechadoTexCoords;
extern const SpriteRecord bombeiroAndarBracoabertoTexCoords, bombeiroAndarBracofechadoTexCoords,
    bombeiroMergulhoTexCoords, bombeiroVoarBracoabertoTexCoords, bombeiroVoarBracofechadoTexCoords;
extern const SpriteRecord ursoAndarBracoabertoTexCoords, ursoAndarBracofechadoTexCoords,
    ursoMergulhoTexCoords, ursoVoarBracoabertoTexCoords, ursoVoarBracofechadoTexCoords;
extern const SpriteRecord spaceAndarBracoabertoTexCoords, spaceAndarBracofechadoTexCoords,
    spaceMergulhoTexCoords, spaceVoarBracoAbertoTexCoords, spaceVoarBracofechadoTexCoords;

// The quad of a world-atlas sprite with its anchor at (x, y): one unit of texture coordinate
// is 2 * tamanho world units, and v grows downwards on screen. destino gets four (x, y) pairs
// in the record's corner order.
void verticesFromTexCoord(Vec2* destino, const SpriteRecord& registro, float x, float y, float tamanho);

// The pose rule. The five records come in the order walk-open, walk-closed, fly-open,
// fly-closed, dive. Forced: walk-closed and nothing else. Otherwise the pose is frozen unless
// the race is running and the finish not yet passed; then the wing beat advances (1 to 8, one
// step a call; an absent counter stays at 0) and the pose follows the walking and finger flags.
// `andando` is YES while the penguin walks (its speed along the ground held at the minimum).
void carregaTexturaPinguim(const SpriteRecord** registro, bool andando, bool tocando, int* batidaDeAsa,
                           bool forcado, const SpriteRecord& andaAberto, const SpriteRecord& andaFechado,
                           const SpriteRecord& voaAberto, const SpriteRecord& voaFechado,
                           const SpriteRecord& mergulho);

// Chooses the sprite record of a penguin of type `tipo` (its outfit; the classic penguin on
// the world atlas for type 0 when `doAtlas` is set) by the pose rule and builds its quad
// around the anchor at (0, 0). Nothing is built while no record has ever been chosen.
void carregaPinguim(const SpriteRecord** registro, Vec2* vertices, bool andando, bool tocando, int* batidaDeAsa,
                    bool forcado, int tipo, bool doAtlas);

// The sheet the loader's test mode draws, with its five pose records.
class TextureTestObject {
public:
    TextureTestObject(std::string textureName, const SpriteRecord* andarBracoabertoTexCoords,
                      const SpriteRecord* andarBracofechadoTexCoords, const SpriteRecord* voarBracoabertoTexCoords,
                      const SpriteRecord* voarBracofechadoTexCoords, const SpriteRecord* mergulhoTexCoords);

    const std::string& textureName() const { return textureName_; }
    const SpriteRecord* andarBracoabertoTexCoords() const { return andarBracoaberto_; }
    const SpriteRecord* andarBracofechadoTexCoords() const { return andarBracofechado_; }
    const SpriteRecord* voarBracoabertoTexCoords() const { return voarBracoaberto_; }
    const SpriteRecord* voarBracofechadoTexCoords() const { return voarBracofechado_; }
    const SpriteRecord* mergulhoTexCoords() const { return mergulho_; }

private:
    std::string textureName_;
    const SpriteRecord* andarBracoaberto_;
    const SpriteRecord* andarBracofechado_;
    const SpriteRecord* voarBracoaberto_;
    const SpriteRecord* voarBracofechado_;
    const SpriteRecord* mergulho_;
};

class TextureTestManager {
public:
    // The normal sheet and its records, whatever the penguin.
    static TextureTestObject getTextureTestObjectForPenguin(int penguinType);
};
