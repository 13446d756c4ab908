// Sprite records of the world atlas, as the art lays them out (see sprite_records.h).
#include "gamecore/sprite_records.h"

// Corner 0 (left-top), corner 1 (left-bottom), corner 2 (right-top), corner 3 (right-bottom), anchor.
const SpriteRecord fundoGeloTexCoords = {{0.062f, 0.0f, 0.062f, 0.625f, 0.9995f, 0.0f, 0.9995f, 0.625f, 0.0f, 0.0f}};
// The same ten numbers as the ice background: each background fills u 0.062 to 0.9995 and v 0 to
// 0.625, so only the atlas image tells these records apart.
const SpriteRecord fundoSaharaTexCoords = {{0.062f, 0.0f, 0.062f, 0.625f, 0.9995f, 0.0f, 0.9995f, 0.625f, 0.0f, 0.0f}};
const SpriteRecord fundoRioTexCoords = {{0.062f, 0.0f, 0.062f, 0.625f, 0.9995f, 0.0f, 0.9995f, 0.625f, 0.0f, 0.0f}};
const SpriteRecord fundoRainbowTexCoords = {{0.062f, 0.0f, 0.062f, 0.625f, 0.9995f, 0.0f, 0.9995f, 0.625f, 0.0f, 0.0f}};
// A ground strip is a sliver, 0.0019 wide in u (0.0605 - 0.0586) and 0.3603 tall in v. Its anchor
// sits mid-width on the top edge (v 0.2642), not in the centre. The five strips share their v
// range and differ only in u, and all end left of the backgrounds' 0.062.
const SpriteRecord geloTexCoords = {{0.0586f, 0.2642f, 0.0586f, 0.6245f, 0.0605f, 0.2642f, 0.0605f, 0.6245f, 0.0596f, 0.2642f}};
const SpriteRecord dunaTexCoords = {{0.0079f, 0.2642f, 0.0079f, 0.6245f, 0.0097f, 0.2642f, 0.0097f, 0.6245f, 0.0088f, 0.2642f}};
const SpriteRecord morroTexCoords = {{0.0196f, 0.2642f, 0.0196f, 0.6245f, 0.0215f, 0.2642f, 0.0215f, 0.6245f, 0.0205f, 0.2642f}};
const SpriteRecord rainbowTexCoords = {{0.0312f, 0.2642f, 0.0312f, 0.6245f, 0.0331f, 0.2642f, 0.0331f, 0.6245f, 0.0322f, 0.2642f}};
const SpriteRecord oceanTexCoords = {{0.043f, 0.2642f, 0.043f, 0.6245f, 0.0449f, 0.2642f, 0.0449f, 0.6245f, 0.0439f, 0.2642f}};
// Shares the v 0.6992 edge with the record below, whose rectangle ends where this one starts. The
// anchor is off centre: u 0.6396 against a middle of 0.6338.
const SpriteRecord flocoTexCoords = {{0.5791f, 0.6992f, 0.5791f, 0.75f, 0.6885f, 0.6992f, 0.6885f, 0.75f, 0.6396f, 0.7266f}};
const SpriteRecord peixeTexCoords = {{0.5791f, 0.626f, 0.5791f, 0.6992f, 0.6885f, 0.626f, 0.6885f, 0.6992f, 0.6436f, 0.6621f}};
const SpriteRecord nuvemTexCoords = {{0.6885f, 0.626f, 0.6885f, 0.7197f, 0.9995f, 0.626f, 0.9995f, 0.7197f, 0.8301f, 0.6836f}};
// This record and the next two cut one band (v 0.6387 to 0.7363) at u 0.499 and 0.5547, so moving
// a cut means editing both neighbours. All three anchors keep v 0.6953.
const SpriteRecord relogioUrsoTexCoords = {{0.332f, 0.6387f, 0.332f, 0.7363f, 0.499f, 0.6387f, 0.499f, 0.7363f, 0.4766f, 0.6953f}};
const SpriteRecord relogioPinguimTexCoords = {{0.499f, 0.6387f, 0.499f, 0.7363f, 0.5547f, 0.6387f, 0.5547f, 0.7363f, 0.5293f, 0.6953f}};
const SpriteRecord relogioChegadaTexCoords = {{0.5547f, 0.6387f, 0.5547f, 0.7363f, 0.5762f, 0.6387f, 0.5762f, 0.7363f, 0.5645f, 0.6953f}};
// The six stars stand edge to edge in one row, each starting at the u where the last ended.
// Anchors are the rectangle centres, here (0.7148 + 0.7383) / 2 = 0.7266 after rounding.
const SpriteRecord estrelaRoxaTexCoords = {{0.7148f, 0.7275f, 0.7148f, 0.749f, 0.7383f, 0.7275f, 0.7383f, 0.749f, 0.7266f, 0.7383f}};
const SpriteRecord estrelaAzulTexCoords = {{0.7383f, 0.7275f, 0.7383f, 0.749f, 0.7617f, 0.7275f, 0.7617f, 0.749f, 0.75f, 0.7383f}};
const SpriteRecord estrelaVermelhaTexCoords = {{0.7617f, 0.7275f, 0.7617f, 0.749f, 0.7861f, 0.7275f, 0.7861f, 0.749f, 0.7739f, 0.7383f}};
const SpriteRecord estrelaVerdeTexCoords = {{0.7861f, 0.7275f, 0.7861f, 0.749f, 0.8096f, 0.7275f, 0.8096f, 0.749f, 0.7978f, 0.7383f}};
const SpriteRecord estrelaLaranjaTexCoords = {{0.8096f, 0.7275f, 0.8096f, 0.749f, 0.832f, 0.7275f, 0.832f, 0.749f, 0.8208f, 0.7383f}};
const SpriteRecord estrelaAmarelaTexCoords = {{0.832f, 0.7275f, 0.832f, 0.749f, 0.8555f, 0.7275f, 0.8555f, 0.749f, 0.8438f, 0.7383f}};
// The next record is this one moved by 0.0951 in u, anchor included, so both keep the same size
// and the same anchor offset.
const SpriteRecord pinguimTexCoordsAnda = {{0.3349f, 0.8857f, 0.3349f, 0.9995f, 0.4109f, 0.8857f, 0.4109f, 0.9995f, 0.378f, 0.974f}};
const SpriteRecord pinguimTexCoordsAndaAsa = {{0.43f, 0.8857f, 0.43f, 0.9995f, 0.506f, 0.8857f, 0.506f, 0.9995f, 0.4731f, 0.974f}};
// All three Voa records are 0.1172 wide with the anchor 0.0605 from the left edge. The two Asa
// ones are taller, 0.0977 against 0.082 here, so their anchor lies further below the top.
const SpriteRecord pinguimTexCoordsVoa = {{0.53f, 0.91f, 0.53f, 0.992f, 0.6472f, 0.91f, 0.6472f, 0.992f, 0.5905f, 0.9725f}};
const SpriteRecord pinguimTexCoordsVoaAsa1 = {{0.67f, 0.895f, 0.67f, 0.9927f, 0.7872f, 0.895f, 0.7872f, 0.9927f, 0.7305f, 0.9682f}};
const SpriteRecord pinguimTexCoordsVoaAsa2 = {{0.81f, 0.895f, 0.81f, 0.9927f, 0.9272f, 0.895f, 0.9272f, 0.9927f, 0.8705f, 0.9682f}};
