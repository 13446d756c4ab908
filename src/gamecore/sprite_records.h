// Sprite records of the world atlas: five (u, v) pairs each. Pairs 0 to 3 are the quad's
// corners in triangle-strip order (left-top, left-bottom, right-top, right-bottom), pair 4
// the anchor. Background records have four pairs only (the anchor pair is zero).
//
// The values are those of the art (assets/art/world_atlas.json); every world's atlas image
// lays the shared sprites at the same places. The level table picks the ground and
// background records of a world by pointing the game core's state at them.
#pragma once

struct SpriteRecord {
    float c[10];  // u0 v0 u1 v1 u2 v2 u3 v3 u4 v4 (T0 ... T9)
};

// Backgrounds.
extern const SpriteRecord fundoGeloTexCoords;
extern const SpriteRecord fundoSaharaTexCoords;
extern const SpriteRecord fundoRioTexCoords;
extern const SpriteRecord fundoRainbowTexCoords;
// Ground strips.
extern const SpriteRecord geloTexCoords;
extern const SpriteRecord dunaTexCoords;
extern const SpriteRecord morroTexCoords;
extern const SpriteRecord rainbowTexCoords;
extern const SpriteRecord oceanTexCoords;
// Scene sprites.
extern const SpriteRecord flocoTexCoords;
extern const SpriteRecord peixeTexCoords;
extern const SpriteRecord nuvemTexCoords;
extern const SpriteRecord relogioUrsoTexCoords;
extern const SpriteRecord relogioPinguimTexCoords;
extern const SpriteRecord relogioChegadaTexCoords;
extern const SpriteRecord estrelaRoxaTexCoords;
extern const SpriteRecord estrelaAzulTexCoords;
extern const SpriteRecord estrelaVermelhaTexCoords;
extern const SpriteRecord estrelaVerdeTexCoords;
extern const SpriteRecord estrelaLaranjaTexCoords;
extern const SpriteRecord estrelaAmarelaTexCoords;
// The classic penguin on the atlas.
extern const SpriteRecord pinguimTexCoordsAnda;
extern const SpriteRecord pinguimTexCoordsAndaAsa;
extern const SpriteRecord pinguimTexCoordsVoa;
extern const SpriteRecord pinguimTexCoordsVoaAsa1;
extern const SpriteRecord pinguimTexCoordsVoaAsa2;
