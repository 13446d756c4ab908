// A match write whose condition failed, laid over the cloud's match (see WriteConflict.h).
#include "Multiplayer/WriteConflict.h"

#include <cmath>

#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"

namespace {

using Outcome = WriteConflict::Outcome;
using Result = WriteConflict::Result;

// The pointer is borrowed from `jogo` and lasts only while the match still holds that turn; look
// it up again after anything that may shift the turns.
GameTurn* turnoDeNumero(const MultiplayerGame& jogo, int numero) {
    if (jogo.minorTurn && jogo.minorTurn->turn == numero) return jogo.minorTurn.get();
    if (jogo.biggerTurn && jogo.biggerTurn->turn == numero) return jogo.biggerTurn.get();
    return nullptr;
}

// The side of `userId` in a turn of `jogo`.
bool ehCriador(const MultiplayerGame& jogo, const std::string& userId) { return jogo.creatorUser.getUserId() == userId; }
// Any id other than the creator's is taken as the opponent's, here and in the three accessors
// below. The side is worked out for each match on its own, so two matches can be compared by user
// id even if their creators differ.
const RacePoints& corridaDe(const MultiplayerGame& jogo, const GameTurn& t, const std::string& userId) {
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
// Half a step of the third decimal: 83.4567 kept as 83.457 is 0.0003 away and counts as the same
// run, while 83.456 and 83.457 are 0.001 apart and do not.
bool mesmoTempo(float a, float b) { return std::fabs(a - b) < 0.0005f; }  // the item keeps three decimals

const GameTurn* turnoMostrado(const MultiplayerGame& jogo) {
    return jogo.shoudUseMinorTurn() ? jogo.minorTurn.get() : jogo.biggerTurn.get();
}

// Only a match still on its first turn counts as new; a `biggerTurn` means that play has already
// moved on.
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
    // The new turn takes only the level and the turn's creator from the pending write, with no
    // runs and zero times. A run the pending write holds for it is laid over by the next pass of
    // the loop in reapply.
    auto novoTurno = std::make_shared<GameTurn>(ultimo->turn + 1, seguinte->fase, seguinte->mundo, 0.0f, 0.0f,
                                                seguinte->turnCreatorId, 0, 0);
    // With turns 3 and 4 held, 4 moves down, 5 opens and 3 is let go. A match that had only
    // `minorTurn` keeps it and just gains the bigger one.
    if (jogo.biggerTurn) jogo.minorTurn = jogo.biggerTurn;
    jogo.biggerTurn = std::move(novoTurno);
}

// The expectation that the cloud's match is still the one just read.
platform::CloudExpected condicaoExata(const platform::CloudItem& item) {
    platform::CloudExpected condicao;
    for (const char* nome : {"ltn", "ctn", "gia"}) {
        auto it = item.find(nome);
        // An attribute missing from the item read must still be missing at the write; otherwise a
        // match that gained it in the meantime would be overwritten unnoticed.
        condicao[nome] = it == item.end() ? platform::CloudExpectedValue::absent()
                                          : platform::CloudExpectedValue::equals(it->second);
    }
    return condicao;
}

// Callers handle kConditionFailed before coming here, since it calls for another round; in this
// switch it would end as a plain Error.
Result pelaEscrita(int resultado, Outcome seEscrito, std::shared_ptr<MultiplayerGame> jogo) {
    switch (resultado) {
        case dynamo_result::kWritten: return {seEscrito, std::move(jogo)};
        case dynamo_result::kNoNetwork: return {Outcome::NoNetwork, nullptr};
        default: return {Outcome::Error, nullptr};
    }
}

// The comment of the write, for the side of the player it was read for.
std::optional<std::string> comentarioDaEscrita(const ItemAttributes& atributos, bool criador) {
    static constexpr const char* kDoCriador[] = {"ctccm", "ltccm"};
    static constexpr const char* kDoOponente[] = {"ctocm", "ltocm"};
    // The first key with text wins, so the "ct" key goes before the "lt" one; an empty text counts
    // as no comment.
    for (const char* chave : criador ? kDoCriador : kDoOponente) {
        auto it = atributos.find(chave);
        if (it != atributos.end() && !it->second.empty()) return it->second;
    }
    return std::nullopt;
}

}  // namespace

bool WriteConflict::containedIn(const MultiplayerGame& a, const MultiplayerGame& b) {
    // Turns of `a` below this number count as held, since `b` no longer carries them. If `b` holds
    // turns 4 and 5 and `a` holds 3 and 4, turn 3 is skipped and only 4 is compared.
    const int passados = b.minorTurn ? b.minorTurn->turn : 0;
    for (const GameTurn* t : {a.minorTurn.get(), a.biggerTurn.get()}) {
        if (!t || t->turn < passados || (t->creatorPoints.empty() && t->oponnentPoints.empty())) continue;
        const GameTurn* outro = turnoDeNumero(b, t->turn);
        if (!outro || outro->fase != t->fase || outro->mundo != t->mundo) return false;
        for (const std::string& id : {a.creatorUser.getUserId(), a.oponnentUser.getUserId()}) {
            // Only runs present in `a` need a counterpart, so `b` may hold more. Runs are matched
            // by their time alone, not point by point.
            if (corridaDe(a, *t, id).empty()) continue;
            if (corridaDe(b, *outro, id).empty() || !mesmoTempo(tempoDe(a, *t, id), tempoDe(b, *outro, id))) return false;
        }
    }
    return true;
}

bool WriteConflict::reapply(const MultiplayerGame& pendente, MultiplayerGame& jogo, bool& mudou) {
    const std::string eu = jogo.getCurrentUserId();
    bool tudo = true;
    // The older turn goes first: racing it may complete it and open the next one, which the second
    // pass then finds in `jogo`.
    for (const GameTurn* t : {pendente.minorTurn.get(), pendente.biggerTurn.get()}) {
        if (!t) continue;
        const RacePoints& minha = corridaDe(pendente, *t, eu);
        if (!minha.empty()) {
            GameTurn* alvo = turnoDeNumero(jogo, t->turn);
            if (alvo && !corridaDe(jogo, *alvo, eu).empty()) {
                // The cloud already has a run of this player for the turn and it stays. The same
                // time means that the earlier write did arrive; a different one means that the
                // pending run is lost.
                if (!mesmoTempo(tempoDe(jogo, *alvo, eu), tempoDe(pendente, *t, eu))) tudo = false;
            } else if (alvo && alvo->fase == t->fase && alvo->mundo == t->mundo && jogo.getCurrentState() == 0 &&
                       turnoMostrado(jogo) == alvo) {
                jogo.finishedRace(tempoDe(pendente, *t, eu), minha, motoDe(pendente, *t, eu),
                                  comentarioDe(pendente, *t, eu), false);
                rolaSeCompleto(jogo, pendente);
                mudou = true;
            } else {
                tudo = false;
            }
        }
        const auto& comentario = comentarioDe(pendente, *t, eu);
        // Looked up afresh, because rolaSeCompleto may have moved the turns since the run was laid
        // in.
        GameTurn* alvo = turnoDeNumero(jogo, t->turn);
        // A comment is only added where the cloud has none for this side, never put over another.
        // One that finds no place does not make the result false.
        if (comentario && !comentario->empty() && alvo && !comentarioDe(jogo, *alvo, eu)) {
            (ehCriador(jogo, eu) ? alvo->creatorComments : alvo->oponnentComments) = comentario;
            mudou = true;
        }
    }
    return tudo;
}

WriteConflict::Result WriteConflict::resolve(const GenericDynamoRequest& request, const std::string& userId) {
    if (!request.attributtes) return {Outcome::NothingToWrite, nullptr};
    const bool comentarios = request.action == GenericDynamoRequest::kComments;
    // A comment write is not read as a whole match, so `pendente` is null for it; each use below
    // must stay behind a test of `comentarios`.
    const auto pendente =
        comentarios ? nullptr : SerializedClassesHelper::deserializeGame(itemDeTextos(*request.attributtes), userId);
    // Each round starts from a fresh read, and a failed condition leads to the next. Nothing laid
    // over the cloud's match in a lost round is carried on.
    for (int rodada = 0; rodada < kRounds; ++rodada) {
        const auto leitura = DynamoGameSessionDao::readGame(request.hashKey);
        if (leitura.resultado == dynamo_result::kNoNetwork) return {Outcome::NoNetwork, nullptr};
        if (leitura.resultado != dynamo_result::kWritten) return {Outcome::Error, nullptr};
        if (!leitura.item) {
            // The match is gone from the cloud: a delete or a comment has nothing left to do; any
            // other change cannot be kept (the match is not brought back).
            if (comentarios || !pendente->isActive) return {Outcome::NothingToWrite, nullptr};
            platform::logf("multiplayer: the match %s is no longer in the cloud; the player's move is dropped",
                           request.hashKey.c_str());
            return {Outcome::Told, nullptr};
        }
        const auto nuvem = SerializedClassesHelper::deserializeGame(*leitura.item, userId);
        const platform::CloudExpected condicao = condicaoExata(*leitura.item);

        if (comentarios) {
            const auto comentario = comentarioDaEscrita(*request.attributtes, nuvem->isUserCreator);
            if (!comentario) return {Outcome::NothingToWrite, nuvem};
            // Changes go into a copy, so that `nuvem` stays as read for the comparison below and
            // for the result.
            auto jogo = nuvem->copiaInteira();
            jogo->updateComment(comentario);
            const ItemAttributes depois = SerializedClassesHelper::createDictionaryFromGameOnlyComments(*jogo);
            // The same comment attributes before and after mean that the cloud already has this
            // comment, so no write is spent on it.
            if (depois == SerializedClassesHelper::createDictionaryFromGameOnlyComments(*nuvem))
                return {Outcome::NothingToWrite, nuvem};
            const int r = DynamoGameSessionDao::update(
                request.hashKey, request.rangeKey,
                GenericDynamoRequest(request.hashKey, request.rangeKey, request.action, depois, 0)
                    .getDynamoPropertiesDictionaryToUpdate());
            if (r == dynamo_result::kConditionFailed) continue;
            return pelaEscrita(r, Outcome::Written, jogo);
        }

        std::shared_ptr<MultiplayerGame> jogo;
        bool contar = false;
        // The active flags are settled before the runs are compared: containedIn looks at runs
        // only, so a delete whose runs the cloud already holds would pass for already written and
        // never take effect.
        if (!pendente->isActive) {
            if (!nuvem->isActive) return {Outcome::NothingToWrite, nuvem};
            jogo = nuvem->copiaInteira();
            jogo->setStatus(false);
        } else if (!nuvem->isActive) {
            if (!novo(*pendente)) return {Outcome::Told, nuvem};  // the other player deleted it
            // `pendente` itself is used, not a copy; nothing below changes it, so a further round
            // can start from it again.
            jogo = pendente;  // a new match over an old, ended one
        } else if (containedIn(*pendente, *nuvem)) {
            // This test comes before its reverse, so two matches with equal runs end here without
            // a write.
            return {Outcome::NothingToWrite, nuvem};
        } else if (containedIn(*nuvem, *pendente)) {
            jogo = pendente;
        } else {
            jogo = nuvem->copiaInteira();
            bool mudou = false;
            // `contar` records that something was lost, even when the rest is written. If the run
            // of turn 3 fits and that of turn 4 does not, the match is stored with turn 3 and the
            // outcome is still Told.
            contar = !reapply(*pendente, *jogo, mudou);
            if (!mudou) return {contar ? Outcome::Told : Outcome::NothingToWrite, nuvem};
        }
        const platform::CloudItem item =
            GenericDynamoRequest(request.hashKey, request.rangeKey, GenericDynamoRequest::kPut,
                                 SerializedClassesHelper::createDictionaryFromGame(*jogo), 0)
                .getDynamoPropertiesDictionary();
        // The put sends the whole match, so it goes out under the condition taken from this
        // round's read; without it, a turn the other player wrote since then would be replaced.
        const int r = DynamoGameSessionDao::putWithExpected(request.hashKey, request.rangeKey, item, condicao);
        if (r == dynamo_result::kConditionFailed) continue;
        return pelaEscrita(r, contar ? Outcome::Told : Outcome::Written, jogo);
    }
    // Reached only when every round lost to a newer write.
    return {Outcome::Error, nullptr};
}
