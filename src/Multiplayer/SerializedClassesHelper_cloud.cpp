// The cloud game item of a match and its comment-only update, and reading an item back.
#include "Multiplayer/DataHelper.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "gamecore/turn_result.h"

namespace {

std::string inteiro(int valor) { return std::to_string(valor); }

void poeComentario(ItemAttributes& item, const std::string& chave, const std::optional<std::string>& comentario) {
    if (!DataHelper::isEmpty(comentario)) item[chave] = *comentario;
}

// An empty run is still written, as the text "null"; the key is left out only when compression
// fails.
void poeTrilha(ItemAttributes& item, const std::string& chave, const RacePoints& corrida) {
    if (auto trilha = SerializedClassesHelper::convertDataPointsArrayToData(&corrida)) item[chave] = *trilha;
}

// The keys of one turn under the prefix "lt" (previous turn) or "ct" (current turn).
void poeTurno(ItemAttributes& item, const std::string& p, const GameTurn& t) {
    // Each key is the prefix plus a suffix, so the creator's run of the previous turn is "ltcd"
    // and the creator's time of the current turn is "ctct". leTurno builds the same keys, so a
    // suffix changed here must change there too.
    item[p + "n"] = inteiro(t.turn);
    item[p + "w"] = inteiro(t.mundo);
    item[p + "l"] = inteiro(t.fase);
    item[p + "cid"] = t.turnCreatorId;
    item[p + "ct"] = keptTurnTimeText(t.creatorTime);
    item[p + "cm"] = inteiro(t.creatorMoto);
    poeTrilha(item, p + "cd", t.creatorPoints);
    item[p + "ot"] = keptTurnTimeText(t.oponnentTime);
    item[p + "om"] = inteiro(t.oponnentMoto);
    poeTrilha(item, p + "od", t.oponnentPoints);
    poeComentario(item, p + "ccm", t.creatorComments);
    poeComentario(item, p + "ocm", t.oponnentComments);
}

// Gives a pointer into the item, valid only while the item lives and keeps that entry, or null for
// a missing key.
const AttributeValue* atributo(const platform::CloudItem& item, const std::string& chave) {
    auto it = item.find(chave);
    return it == item.end() ? nullptr : &it->second;
}

std::shared_ptr<GameTurn> leTurno(const platform::CloudItem& item, const std::string& p) {
    // The turn number alone decides whether the turn exists, and poeTurno always writes it. Any
    // other key may be missing without losing the turn.
    if (!atributo(item, p + "n")) return nullptr;
    // The constructor takes the number, then "l", then "w", while poeTurno writes "w" before "l".
    // These are all integers, so a swap would compile and silently exchange mundo and fase.
    auto turno = std::make_shared<GameTurn>(
        DataHelper::getInt(atributo(item, p + "n")), DataHelper::getInt(atributo(item, p + "l")),
        DataHelper::getInt(atributo(item, p + "w")), DataHelper::getFloat(atributo(item, p + "ct")),
        DataHelper::getFloat(atributo(item, p + "ot")), DataHelper::getString(atributo(item, p + "cid")).value_or(""),
        DataHelper::getInt(atributo(item, p + "cm")), DataHelper::getInt(atributo(item, p + "om")));
    // A track that does not decode leaves that side's run empty.
    if (auto trilha = DataHelper::getString(atributo(item, p + "cd")))
        turno->setCreatorPoints(SerializedClassesHelper::convertStringToDataPoint(*trilha));
    if (auto trilha = DataHelper::getString(atributo(item, p + "od")))
        turno->setOponnentPoints(SerializedClassesHelper::convertStringToDataPoint(*trilha));
    turno->setCreatorComments(DataHelper::getString(atributo(item, p + "ccm")));
    turno->setOponnentComments(DataHelper::getString(atributo(item, p + "ocm")));
    return turno;
}

}  // namespace

// Builds the whole item from the match. A turn the match does not have adds no keys, which is how
// deserializeGame later knows that it is missing.
ItemAttributes SerializedClassesHelper::createDictionaryFromGame(const MultiplayerGame& game) {
    ItemAttributes item;
    item["id"] = game.gameId;
    // Left out when no digest could be made; the item is still built.
    if (auto md5 = MultiplayerUtils::md5FromString(game.gameId)) item["md5"] = *md5;
    item["cru"] = game.creatorUser.getUserId();
    item["cna"] = game.creatorUser.getName();
    item["crv"] = inteiro(game.creatorVersion);
    item["cwc"] = inteiro(game.creatorWins);
    item["opu"] = game.oponnentUser.getUserId();
    item["ona"] = game.oponnentUser.getName();
    item["opv"] = inteiro(game.oponnentVersion);
    item["owc"] = inteiro(game.oponnentWins);
    item["gia"] = game.isActive ? "1" : "0";
    // minorTurn is the previous turn and biggerTurn the current one; deserializeGame hands them
    // back in that same order.
    if (game.minorTurn) poeTurno(item, "lt", *game.minorTurn);
    if (game.biggerTurn) poeTurno(item, "ct", *game.biggerTurn);
    // From here on the entries describe this write rather than the match: who made it, when, on
    // which device and with which version. deserializeGame does not read them back.
    item["uuu"] = game.getCurrentUserId();
    item["ua"] = MultiplayerUtils::getCurrentTimeAsString();
    // The device type goes under the key of the side that is writing, so one item built here holds
    // only one of the two.
    item[game.isUserCreator ? "crdp" : "opdp"] = MultiplayerUtils::deviceType();
    item["crav"] = MultiplayerUtils::appVersion();
    return item;
}

// Carries no times, runs or wins. The previous turn brings its number along, the current turn only
// its comments: with a previous turn 3 whose creator wrote "oi" and no other comments, the result
// is "ltn" = "3" and "ltccm" = "oi". A match without turns gives an empty map.
ItemAttributes SerializedClassesHelper::createDictionaryFromGameOnlyComments(const MultiplayerGame& game) {
    ItemAttributes item;
    if (game.minorTurn) {
        item["ltn"] = inteiro(game.minorTurn->turn);
        poeComentario(item, "ltccm", game.minorTurn->creatorComments);
        poeComentario(item, "ltocm", game.minorTurn->oponnentComments);
    }
    if (game.biggerTurn) {
        poeComentario(item, "ctccm", game.biggerTurn->creatorComments);
        poeComentario(item, "ctocm", game.biggerTurn->oponnentComments);
    }
    return item;
}

std::shared_ptr<GameTurn> SerializedClassesHelper::deserializeLastTurn(const platform::CloudItem& item) {
    return leTurno(item, "lt");
}

std::shared_ptr<GameTurn> SerializedClassesHelper::deserializeCurrentTurn(const platform::CloudItem& item) {
    return leTurno(item, "ct");
}

std::shared_ptr<MultiplayerGame> SerializedClassesHelper::deserializeGame(const platform::CloudItem& item,
                                                                          const std::string& currentUser) {
    // Kept as a separate text because it is compared with currentUser further down, in the same
    // call that moves the creator away.
    const std::string criador = DataHelper::getString(atributo(item, "cru")).value_or("");
    User creator(criador, DataHelper::getString(atributo(item, "cna")));
    User oponnent(DataHelper::getString(atributo(item, "opu")).value_or(""), DataHelper::getString(atributo(item, "ona")));
    const AttributeValue* ativo = atributo(item, "gia");
    // Which side the player is on is not stored but worked out from the ids, so the same item
    // gives the creator and the opponent different results. An item without "gia" counts as an
    // active match.
    return std::make_shared<MultiplayerGame>(
        DataHelper::getString(atributo(item, "id")).value_or(""), std::move(creator), std::move(oponnent),
        deserializeLastTurn(item), deserializeCurrentTurn(item), criador == currentUser,
        DataHelper::getInt(atributo(item, "cwc")), DataHelper::getInt(atributo(item, "owc")),
        ativo ? DataHelper::getBool(ativo) : true, DataHelper::getInt(atributo(item, "crv")),
        DataHelper::getInt(atributo(item, "opv")));
}
