// A match write whose condition failed, laid over the cloud's match (see ConflitoDeEscrita.h).
#include "Multiplayer/ConflitoDeEscrita.h"

#include <cmath>

#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResultado.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"

namespace {

using Desfecho = ConflitoDeEscrita::Desfecho;
using Resultado = ConflitoDeEscrita::Resultado;

// Looks the turn up by number, not by slot, since the same turn can be biggerTurn in one match and
// minorTurn in the other. The match owns the turn, so the pointer is good only while the match
// keeps it.
GameTurn* turnoDeNumero(const MultiplayerGame& jogo, int numero) {
    if (jogo.minorTurn && jogo.minorTurn->turn == numero) return jogo.minorTurn.get();
    if (jogo.biggerTurn && jogo.biggerTurn->turn == numero) return jogo.biggerTurn.get();
    return nullptr;
}

// The side of `userId` in a turn of `jogo`.
bool ehCriador(const MultiplayerGame& jogo, const std::string& userId) { return jogo.creatorUser.getUserId() == userId; }
// The side comes from the match passed in, so one user id finds its own race in the cloud's match
// and in the pending one alike.
const Corrida& corridaDe(const MultiplayerGame& jogo, const GameTurn& t, const std::string& userId) {
    return ehCriador(jogo, userId) ? t.creatorPoints : t.oponnentPoints;
}
float tempoDe(const MultiplayerGame& jogo, const GameTurn& t, const std::string& userId) {
    return ehCriador(jogo, userId) ? t.creatorTime : t.oponnentTime;
}
int motoDe(const MultiplayerGame& jogo, const GameTurn& t, const std::string& userId) {
    return ehCriador(jogo, userId) ? t.creatorMoto : t.oponnentMoto;
}
const std::optional<std::string>& comentarioDe(const MultiplayerGame& jogo, const GameTurn& t, const std::string& userId) {
    return ehCriador(jogo, userId) ? t.creatorComments : t.oponnentComments;
}
// Half of the last kept decimal is the tolerance: 12.3458 and a stored 12.346 are the same time,
// 12.346 and 12.347 are not.
bool mesmoTempo(float a, float b) { return std::fabs(a - b) < 0.0005f; }  // the item keeps three decimals

const GameTurn* turnoMostrado(const MultiplayerGame& jogo) {
    return jogo.shoudUseMinorTurn() ? jogo.minorTurn.get() : jogo.biggerTurn.get();
}

// A match still on turn 1 with no second turn opened. resolve lets only such a match replace one
// that has ended.
bool novo(const MultiplayerGame& jogo) { return jogo.minorTurn && jogo.minorTurn->turn == 1 && !jogo.biggerTurn; }

// Once both sides raced the latest turn, the next one opens: on the level the pending write had
// opened it on when it holds that turn, else on a level chosen as a finished race chooses it.
void rolaSeCompleto(MultiplayerGame& jogo, const MultiplayerGame& pendente) {
    GameTurn* ultimo = jogo.biggerTurn ? jogo.biggerTurn.get() : jogo.minorTurn.get();
    if (!ultimo || ultimo->creatorPoints.empty() || ultimo->oponnentPoints.empty()) return;
    const GameTurn* seguinte = turnoDeNumero(pendente, ultimo->turn + 1);
    if (!seguinte) {
        jogo.adjustGameWithGameList({}, 1000);
        return;
    }
    // With turns 3 and 4 held and 4 raced by both, 4 moves down to minorTurn and a new turn 5
    // becomes biggerTurn. With turn 1 alone, it stays in minorTurn and turn 2 is added beside it.
    auto novoTurno = std::make_shared<GameTurn>(ultimo->turn + 1, seguinte->fase, seguinte->mundo, 0.0f, 0.0f,
                                                seguinte->turnCreatorId, 0, 0);
    if (jogo.biggerTurn) jogo.minorTurn = jogo.biggerTurn;
    jogo.biggerTurn = std::move(novoTurno);
}

// The expectation that the cloud's match is still the one just read.
platform::CloudExpected condicaoExata(const ItemDaNuvem& item) {
    platform::CloudExpected condicao;
    // An attribute missing from the item read must still be missing at the write, and a present
    // one must still hold the same value. If another writer changed one of these three meanwhile,
    // the put is refused and resolve reads again.
    for (const char* nome : {"ltn", "ctn", "gia"}) {
        auto it = item.find(nome);
        condicao[nome] = it == item.end() ? platform::CloudExpectedValue::absent()
                                          : platform::CloudExpectedValue::equals(it->second);
    }
    return condicao;
}

// Callers deal with a failed condition before coming here, as it would otherwise end as Erro. The
// match is handed back only when it was really written.
Resultado pelaEscrita(int resultado, Desfecho seEscrito, std::shared_ptr<MultiplayerGame> jogo) {
    switch (resultado) {
        case dynamo_resultado::kEscrito: return {seEscrito, std::move(jogo)};
        case dynamo_resultado::kSemRede: return {Desfecho::SemRede, nullptr};
        default: return {Desfecho::Erro, nullptr};
    }
}

// The comment of the write, for the side of the player it was read for.
std::optional<std::string> comentarioDaEscrita(const AtributosDoItem& atributos, bool criador) {
    static constexpr const char* kDoCriador[] = {"ctccm", "ltccm"};
    static constexpr const char* kDoOponente[] = {"ctocm", "ltocm"};
    // The first attribute that is present and not empty wins, so the "ct" one is preferred to the
    // "lt" one.
    for (const char* chave : criador ? kDoCriador : kDoOponente) {
        auto it = atributos.find(chave);
        if (it != atributos.end() && !it->second.empty()) return it->second;
    }
    return std::nullopt;
}

}  // namespace

// True when b already holds every race of a that can still be compared. Turns without a race are
// ignored, and so are turns older than b's minorTurn, which b has left behind: with b on turns 4
// and 5, a's turn 3 is skipped. A turn on another level, or a race missing or timed differently in
// b, makes it false.
bool ConflitoDeEscrita::contidoEm(const MultiplayerGame& a, const MultiplayerGame& b) {
    const int passados = b.minorTurn ? b.minorTurn->turn : 0;
    for (const GameTurn* t : {a.minorTurn.get(), a.biggerTurn.get()}) {
        if (!t || t->turn < passados || (t->creatorPoints.empty() && t->oponnentPoints.empty())) continue;
        const GameTurn* outro = turnoDeNumero(b, t->turn);
        if (!outro || outro->fase != t->fase || outro->mundo != t->mundo) return false;
        for (const std::string& id : {a.creatorUser.getUserId(), a.oponnentUser.getUserId()}) {
            if (corridaDe(a, *t, id).empty()) continue;
            if (corridaDe(b, *outro, id).empty() || !mesmoTempo(tempoDe(a, *t, id), tempoDe(b, *outro, id))) return false;
        }
    }
    return true;
}

// Replays the current player's races and comments from the pending match onto jogo, a copy of the
// cloud's. Returns false when a race found no place, though the rest is still applied. mudou is
// only ever raised here, so the caller must start it at false.
bool ConflitoDeEscrita::reaplica(const MultiplayerGame& pendente, MultiplayerGame& jogo, bool& mudou) {
    const std::string eu = jogo.getCurrentUserId();
    bool tudo = true;
    for (const GameTurn* t : {pendente.minorTurn.get(), pendente.biggerTurn.get()}) {
        if (!t) continue;
        const Corrida& minha = corridaDe(pendente, *t, eu);
        if (!minha.empty()) {
            GameTurn* alvo = turnoDeNumero(jogo, t->turn);
            if (alvo && !corridaDe(jogo, *alvo, eu).empty()) {
                // The cloud already has a race of this player for the turn, and it is never
                // overwritten: the same time means it arrived earlier, another time means the
                // pending race is lost.
                if (!mesmoTempo(tempoDe(jogo, *alvo, eu), tempoDe(pendente, *t, eu))) tudo = false;
            } else if (alvo && alvo->fase == t->fase && alvo->mundo == t->mundo && jogo.getCurrentState() == 0 &&
                       turnoMostrado(jogo) == alvo) {
                // finishedRace takes no turn number, which is why this branch requires the target
                // to be the turn the match currently shows, on the same level.
                jogo.finishedRace(tempoDe(pendente, *t, eu), minha, motoDe(pendente, *t, eu),
                                  comentarioDe(pendente, *t, eu), false);
                // Rolling inside the loop lets the pending match's following turn find its place
                // in jogo on the next pass.
                rolaSeCompleto(jogo, pendente);
                mudou = true;
            } else {
                tudo = false;
            }
        }
        const auto& comentario = comentarioDe(pendente, *t, eu);
        // Looked up again because the replay above may have moved or replaced the turns. A comment
        // is only filled in where the cloud has none, and does not affect the returned value.
        GameTurn* alvo = turnoDeNumero(jogo, t->turn);
        if (comentario && !comentario->empty() && alvo && !comentarioDe(jogo, *alvo, eu)) {
            (ehCriador(jogo, eu) ? alvo->creatorComments : alvo->oponnentComments) = comentario;
            mudou = true;
        }
    }
    return tudo;
}

ConflitoDeEscrita::Resultado ConflitoDeEscrita::resolve(const GenericDynamoRequest& request, const std::string& userId) {
    if (!request.attributtes) return {Desfecho::NadaAEscrever, nullptr};
    const bool comentarios = request.action == GenericDynamoRequest::kComentarios;
    // A comment write is not read as a whole match, so pendente stays null and each use of it
    // below must be kept off the comment path.
    const auto pendente =
        comentarios ? nullptr : SerializedClassesHelper::deserializeGame(itemDeTextos(*request.attributtes), userId);
    // Each round starts from a fresh read, because a refused condition means the match just merged
    // is out of date. Only that refusal leads to another round; other outcomes return at once.
    for (int rodada = 0; rodada < kRodadas; ++rodada) {
        const auto leitura = DynamoGameSessionDao::readGame(request.hashKey);
        if (leitura.resultado == dynamo_resultado::kSemRede) return {Desfecho::SemRede, nullptr};
        if (leitura.resultado != dynamo_resultado::kEscrito) return {Desfecho::Erro, nullptr};
        if (!leitura.item) {
            // The match is gone from the cloud: a delete or a comment has nothing left to do; any
            // other change cannot be kept (the match is not brought back).
            if (comentarios || !pendente->isActive) return {Desfecho::NadaAEscrever, nullptr};
            platform::logf("multiplayer: the match %s is no longer in the cloud; the player's move is dropped",
                           request.hashKey.c_str());
            return {Desfecho::Contado, nullptr};
        }
        const auto nuvem = SerializedClassesHelper::deserializeGame(*leitura.item, userId);
        const platform::CloudExpected condicao = condicaoExata(*leitura.item);

        if (comentarios) {
            const auto comentario = comentarioDaEscrita(*request.attributtes, nuvem->isUserCreator);
            if (!comentario) return {Desfecho::NadaAEscrever, nuvem};
            // Works on a copy, since nuvem is needed unchanged for the comparison below and as the
            // match handed back.
            auto jogo = nuvem->copiaInteira();
            jogo->updateComment(comentario);
            const AtributosDoItem depois = SerializedClassesHelper::createDictionaryFromGameOnlyComments(*jogo);
            // Equal comment attributes before and after mean the cloud already says the same, so
            // no write is spent.
            if (depois == SerializedClassesHelper::createDictionaryFromGameOnlyComments(*nuvem))
                return {Desfecho::NadaAEscrever, nuvem};
            const int r = DynamoGameSessionDao::update(
                request.hashKey, request.rangeKey,
                GenericDynamoRequest(request.hashKey, request.rangeKey, request.action, depois, 0)
                    .getDynamoPropertiesDictionaryToUpdate());
            if (r == dynamo_resultado::kCondicaoFalhou) continue;
            return pelaEscrita(r, Desfecho::Escrito, jogo);
        }

        std::shared_ptr<MultiplayerGame> jogo;
        bool contar = false;
        if (!pendente->isActive) {
            if (!nuvem->isActive) return {Desfecho::NadaAEscrever, nuvem};
            // The delete is applied to the cloud's version, not the pending one, so races that
            // arrived there meanwhile are kept in the item.
            jogo = nuvem->copiaInteira();
            jogo->setStatus(false);
        } else if (!nuvem->isActive) {
            if (!novo(*pendente)) return {Desfecho::Contado, nuvem};  // the other player deleted it
            jogo = pendente;  // a new match over an old, ended one
        } else if (contidoEm(*pendente, *nuvem)) {
            // The cloud already has every race of the pending match, for instance when an earlier
            // try was stored but its answer got lost.
            return {Desfecho::NadaAEscrever, nuvem};
        } else if (contidoEm(*nuvem, *pendente)) {
            // The cloud has nothing the pending match lacks, so that goes up whole: if the cloud
            // holds one side's race of turn 2 and the pending match has the same race plus the
            // other side's, nothing is lost.
            jogo = pendente;
        } else {
            jogo = nuvem->copiaInteira();
            bool mudou = false;
            // Each match has something the other lacks. The cloud's is the base, and contar
            // records that some race of the player could not be placed on it.
            contar = !reaplica(*pendente, *jogo, mudou);
            if (!mudou) return {contar ? Desfecho::Contado : Desfecho::NadaAEscrever, nuvem};
        }
        const platform::CloudItem item =
            GenericDynamoRequest(request.hashKey, request.rangeKey, GenericDynamoRequest::kPut,
                                 SerializedClassesHelper::createDictionaryFromGame(*jogo), 0)
                .getDynamoPropertiesDictionary();
        // The put replaces the whole item, so the condition is what keeps it from erasing a move
        // stored after the read.
        const int r = DynamoGameSessionDao::putWithExpected(request.hashKey, request.rangeKey, item, condicao);
        if (r == dynamo_resultado::kCondicaoFalhou) continue;
        // Contado is returned even after a successful write when part of the player's move was
        // dropped.
        return pelaEscrita(r, contar ? Desfecho::Contado : Desfecho::Escrito, jogo);
    }
    // Reached only when the condition failed in all kRodadas rounds.
    return {Desfecho::Erro, nullptr};
}
