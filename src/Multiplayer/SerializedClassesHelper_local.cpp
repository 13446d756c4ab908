// The local JSON of a match and the record of a pending cloud write.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Multiplayer/SerializedClassesHelper.h"

using platform::Json;

namespace {

// The result points into objeto, so it is valid only while that object lives unchanged. A member
// stored as JSON null still gives a pointer; the readers below reject it by its kind.
const Json* membro(const Json& objeto, const char* nome) {
    if (!objeto.is_object()) return nullptr;
    auto it = objeto.find(nome);
    return it == objeto.end() ? nullptr : &*it;
}

// Numbers as the stored values: single precision, ints clamped; a member of another kind, or
// none, gives the default.
float floatDe(const Json& objeto, const char* nome) {
    const Json* v = membro(objeto, nome);
    return v && v->is_number() ? static_cast<float>(v->get<double>()) : 0.0f;
}

int intDe(const Json& objeto, const char* nome, int padrao = 0) {
    const Json* v = membro(objeto, nome);
    if (!v || !v->is_number()) return padrao;
    const double d = v->get<double>();
    // Both comparisons below are false for NaN, so without this line it would reach the cast,
    // which is undefined for it.
    if (std::isnan(d)) return padrao;
    // The range is tested on the double before the cast, since casting a value no int can hold is
    // undefined: 3e9 gives INT_MAX, -2.9 gives -2.
    return d >= INT_MAX ? INT_MAX : d <= INT_MIN ? INT_MIN : static_cast<int>(d);
}

// A number is taken as well as a boolean: 0 reads as false, 1 or 0.5 as true. A text such as
// "true" gives padrao.
bool boolDe(const Json& objeto, const char* nome, bool padrao) {
    const Json* v = membro(objeto, nome);
    if (!v) return padrao;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0.0;
    return padrao;
}

// Keeps a missing text apart from an empty one: "" comes back as a present empty string, while a
// number or null gives nullopt.
std::optional<std::string> textoDe(const Json& objeto, const char* nome) {
    const Json* v = membro(objeto, nome);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

Json corridaParaJson(const RacePoints& corrida) {
    Json lista = Json::array();
    for (const DataPoints& p : corrida) lista.push_back(SerializedClassesHelper::serializeDataPoints(p));
    return lista;
}

// A missing array gives nullopt, whereas an empty one gives a present run without samples. Entries
// that are not objects are dropped, so [{}, 5, {}] becomes two samples and the reserved size is an
// upper bound.
std::optional<RacePoints> corridaDe(const Json& objeto, const char* nome) {
    const Json* v = membro(objeto, nome);
    if (!v || !v->is_array()) return std::nullopt;
    RacePoints corrida;
    corrida.reserve(v->size());
    for (const Json& amostra : *v)
        if (auto p = SerializedClassesHelper::deserializeDataPoints(amostra)) corrida.push_back(*p);
    return corrida;
}

}  // namespace

// deserializeDataPoints and the stored game reader's kCampos look for these same six names. One
// changed only here would read back as 0 and send the stored game reader down its general path.
Json SerializedClassesHelper::serializeDataPoints(const DataPoints& point) {
    return Json{{"d_bikeX", point.getX()},         {"d_bikeY", point.getY()}, {"d_velocityX", point.getVelocityX()},
                {"d_velocityY", point.getVelocityY()}, {"d_angle", point.getAngle()}, {"d_state", point.getState()}};
}

std::optional<DataPoints> SerializedClassesHelper::deserializeDataPoints(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    // Each member falls back to 0 on its own, so {} is accepted as a sample of six zeros.
    return DataPoints(floatDe(object, "d_bikeX"), floatDe(object, "d_bikeY"), floatDe(object, "d_velocityX"),
                      floatDe(object, "d_velocityY"), floatDe(object, "d_angle"), intDe(object, "d_state"));
}

Json SerializedClassesHelper::serializeUser(const User& user) {
    return Json{{"u_userId", user.getUserId()}, {"u_name", user.getName()}};
}

// A non-object is not refused: membro finds nothing in it, which leaves an empty id and User's
// default name. A name that is present goes through User::setName and is shortened again.
User SerializedClassesHelper::deserializeUser(const Json& object) {
    return User(textoDe(object, "u_userId").value_or(""), textoDe(object, "u_name"));
}

Json SerializedClassesHelper::serializeGameTurn(const GameTurn& t) {
    Json turno{{"t_turn", t.turn},
               {"t_creatorTime", t.creatorTime},
               {"t_oponnentTime", t.oponnentTime},
               {"t_turnCreatorId", t.turnCreatorId},
               {"t_fase", t.fase},
               {"t_mundo", t.mundo},
               {"t_creatorMoto", t.creatorMoto},
               {"t_oponnentMoto", t.oponnentMoto}};
    if (t.creatorComments) turno["t_creatorComments"] = *t.creatorComments;
    if (t.oponnentComments) turno["t_oponnentComments"] = *t.oponnentComments;
    // An empty run is left out altogether, so on reading, corridaDe hands the setter nullopt and
    // not an empty run.
    if (!t.creatorPoints.empty()) turno["t_creatorPoints"] = corridaParaJson(t.creatorPoints);
    if (!t.oponnentPoints.empty()) turno["t_oponnentPoints"] = corridaParaJson(t.oponnentPoints);
    return turno;
}

std::shared_ptr<GameTurn> SerializedClassesHelper::deserializeGameTurn(const Json& object) {
    if (!object.is_object()) return nullptr;
    // The constructor takes turn, fase and mundo first and the times after them, unlike the order
    // in serializeGameTurn. Neighbouring arguments share a type, so a swapped pair would still
    // compile.
    auto turno = std::make_shared<GameTurn>(intDe(object, "t_turn"), intDe(object, "t_fase"), intDe(object, "t_mundo"),
                                            floatDe(object, "t_creatorTime"), floatDe(object, "t_oponnentTime"),
                                            textoDe(object, "t_turnCreatorId").value_or(""),
                                            intDe(object, "t_creatorMoto"), intDe(object, "t_oponnentMoto"));
    turno->setCreatorComments(textoDe(object, "t_creatorComments"));
    turno->setOponnentComments(textoDe(object, "t_oponnentComments"));
    turno->setCreatorPoints(corridaDe(object, "t_creatorPoints"));
    turno->setOponnentPoints(corridaDe(object, "t_oponnentPoints"));
    return turno;
}

std::optional<Json> SerializedClassesHelper::serializeMultiplayerGame(const MultiplayerGame* game) {
    if (!game) return std::nullopt;
    Json jogo{{"g_id", game->gameId},
              {"g_creatorUser", serializeUser(game->creatorUser)},
              {"g_oponnentUser", serializeUser(game->oponnentUser)},
              {"g_isUserCreator", game->isUserCreator},
              {"g_creatorWins", game->creatorWins},
              {"g_oponnentWins", game->oponnentWins},
              {"g_isactive", game->isActive},
              {"g_creatorVersion", game->creatorVersion},
              {"g_oponnentVersion", game->oponnentVersion}};
    if (game->minorTurn) jogo["g_minorTurn"] = serializeGameTurn(*game->minorTurn);
    if (game->biggerTurn) jogo["g_biggerTurn"] = serializeGameTurn(*game->biggerTurn);
    return jogo;
}

std::shared_ptr<MultiplayerGame> SerializedClassesHelper::deserializeMultiplayerGame(const Json& object) {
    if (!object.is_object()) return nullptr;
    // A missing member, a JSON null and any other non-object all end as a null turn, the last two
    // through deserializeGameTurn's own check.
    auto turno = [&](const char* nome) -> std::shared_ptr<GameTurn> {
        const Json* v = membro(object, nome);
        return v ? deserializeGameTurn(*v) : nullptr;
    };
    const Json* criador = membro(object, "g_creatorUser");
    const Json* oponente = membro(object, "g_oponnentUser");
    // g_isactive is the one flag that defaults to true, so a stored game without it counts as
    // active; wins and versions default to 0.
    return std::make_shared<MultiplayerGame>(
        textoDe(object, "g_id").value_or(""), criador ? deserializeUser(*criador) : User("", std::nullopt),
        oponente ? deserializeUser(*oponente) : User("", std::nullopt), turno("g_minorTurn"), turno("g_biggerTurn"),
        boolDe(object, "g_isUserCreator", false), intDe(object, "g_creatorWins"), intDe(object, "g_oponnentWins"),
        boolDe(object, "g_isactive", true), intDe(object, "g_creatorVersion"), intDe(object, "g_oponnentVersion"));
}

platform::Value SerializedClassesHelper::serializeDynamoRequest(const GenericDynamoRequest& request) {
    platform::Value::Dict registro{{"dr_hashKey", request.hashKey},
                                   {"dr_rangeKey", request.rangeKey},
                                   {"dr_action", request.action},
                                   {"dr_errorcount", request.errorCount}};
    // No attributes and an empty map stay distinct: the first writes no dr_attrib, the second an
    // empty dictionary.
    if (request.attributtes) {
        platform::Value::Dict atributos;
        // A run's track is compressed bytes in a string and may hold a NUL, which a property-list
        // string cannot: such a text is kept as data and read back as the same text.
        for (const auto& [chave, valor] : *request.attributtes)
            atributos[chave] = valor.find('\0') == std::string::npos ? platform::Value(valor) : platform::Value::data(valor);
        registro["dr_attrib"] = platform::Value(std::move(atributos));
    }
    return platform::Value(std::move(registro));
}

std::shared_ptr<GenericDynamoRequest> SerializedClassesHelper::deserializeDynamoRequest(const platform::Value& record) {
    if (!record.isDict()) return nullptr;
    std::optional<ItemAttributes> atributos;
    if (record["dr_attrib"].isDict()) {
        atributos.emplace();
        // Strings and data both come back as text, undoing the writer's split on NUL; an entry of
        // another kind is dropped with its key.
        for (const auto& [chave, valor] : record["dr_attrib"].asDict())
            if (valor.isString()) (*atributos)[chave] = valor.asString();
            else if (valor.isData()) (*atributos)[chave] = valor.asData();
    }
    auto inteiro = [&](const char* chave) {
        // The clamp works in 64 bits before the narrowing, so 5000000000 becomes INT_MAX and not
        // the wrapped 705032704.
        return static_cast<int>(std::clamp<std::int64_t>(record[chave].asInteger(), INT_MIN, INT_MAX));
    };
    return std::make_shared<GenericDynamoRequest>(record["dr_hashKey"].asString(), record["dr_rangeKey"].asString(),
                                                  inteiro("dr_action"), std::move(atributos), inteiro("dr_errorcount"));
}
