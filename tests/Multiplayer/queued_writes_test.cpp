// The executor of queued cloud writes against a real vantoro-cloud, as a table over the results
// 0, 2 (four times), 3 and 4: kept, refreshed, dropped as they must be, the challenge push after a
// match write, the notice when a write is given up, which failures count toward that; and a
// write that survives its sender being killed with SIGKILL in the middle of sending it, sent
// after the restart.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Multiplayer/DynamoDao.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "cloud_fixture.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/database_client.h"
#include "platform/core/notification_center.h"

namespace {

// Whether bytes sent to the cloud on `porta` wait unread in one of its connections: a request
// the paused cloud has received and not answered (read from the kernel's table of TCP sockets).
bool pedidoEsperaNaNuvem(int porta) {
    std::ifstream tabela("/proc/net/tcp");
    std::string linha;
    std::getline(tabela, linha);  // the heading
    while (std::getline(tabela, linha)) {
        std::istringstream campos(linha);
        std::string numero, local, remoto, estado, filas;
        if (!(campos >> numero >> local >> remoto >> estado >> filas)) continue;
        const size_t porto = local.find(':'), fila = filas.find(':');
        if (porto == std::string::npos || fila == std::string::npos || estado != "01") continue;  // 01: established
        if (std::stoi(local.substr(porto + 1), nullptr, 16) != porta) continue;
        if (std::stoul(filas.substr(fila + 1), nullptr, 16) > 0) return true;  // bytes received, not yet read
    }
    return false;
}

struct RecordedPush : PushService {
    std::vector<std::tuple<std::string, std::string, int>> enviados;
    void sendPush(const User& sender, const User& opponent, int type) override {
        enviados.emplace_back(sender.getUserId(), opponent.getUserId(), type);
    }
};

// A match between "1" and "2" whose current turn waits for the opponent ("2"), as "1" sees it.
std::shared_ptr<MultiplayerGame> esperandoOOponente() {
    auto anterior = std::make_shared<GameTurn>(1, 3, 1, 30.0f, 31.0f, "1", 0, 0);
    anterior->creatorPoints = corridaDe(20);
    anterior->oponnentPoints = corridaDe(20);
    auto atual = std::make_shared<GameTurn>(2, 5, 1, 29.0f, 0.0f, "1", 0, 0);
    atual->creatorPoints = corridaDe(20);
    return std::make_shared<MultiplayerGame>("1_2", User("1", "Ana"), User("2", "Bia"), anterior, atual, true, 1, 0,
                                             true, 1, 1);
}

class QueuedWrites : public CloudTest {
protected:
    std::shared_ptr<GenericDynamoRequest> fila(int action, std::optional<ItemAttributes> atributos,
                                               const std::string& id = "1_2") {
        auto pedido = std::make_shared<GenericDynamoRequest>(id, *MultiplayerUtils::md5FromString(id), action,
                                                             std::move(atributos), 0);
        EXPECT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().insertPendingUpload(*pedido, "1"));
        return MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId("1").back();
    }
    // The match as the cloud holds it before "1" writes its turn: the previous turn is 1.
    static void naNuvemNoTurnoAnterior() {
        const platform::CloudItem antes{{"ltn", platform::CloudAttributeValue::string("1")}};
        ASSERT_EQ(DynamoGameSessionDao::put("1_2", *MultiplayerUtils::md5FromString("1_2"), antes, "1", false, false), 0);
    }
    static int errosGuardados() {
        auto lista = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId("1");
        return lista.empty() ? -1 : lista.back()->errorCount;
    }
};

TEST_F(QueuedWrites, ResultsDecideWhetherAWriteIsKeptRefreshedOrDropped) {
    const auto jogo = esperandoOOponente();
    ASSERT_EQ(jogo->getCurrentState(), 1);
    const GameList lista{jogo};
    RecordedPush push;
    std::vector<std::string> desistencias;
    const auto aviso = platform::NotificationCenter::shared().addObserver(
        DynamoDao::kDesistiuDoPedido,
        [&](const platform::Notification& n) { desistencias.push_back(std::any_cast<std::string>(n.userInfo.at("hashKey"))); });

    // 0: written over the turn it builds on, and the opponent who races next is challenged.
    naNuvemNoTurnoAnterior();
    auto escrita = fila(GenericDynamoRequest::kPut, SerializedClassesHelper::createDictionaryFromGame(*jogo));
    EXPECT_TRUE(DynamoDao::execute(*escrita, "1", &lista, &push));
    EXPECT_EQ(push.enviados, (std::vector<std::tuple<std::string, std::string, int>>{{"1", "2", 1}}));
    MultiplayerDBManager::sharedMultiplayerDBManager().deletePendingUpload(*escrita);
    GenericDynamoRequest outroJogo("9_8", "x", GenericDynamoRequest::kPutUnconditional, ItemAttributes{{"ltn", "1"}}, 0);
    EXPECT_TRUE(DynamoDao::execute(outroJogo, "1", &lista, &push));
    EXPECT_EQ(push.enviados.size(), 1u) << "no push for a match not in the list";

    // 2, four times: counted and kept three times, then given up and the game told.
    auto recusada = fila(GenericDynamoRequest::kComments, ItemAttributes{{"id", "another id"}});
    for (int vez = 1; vez <= 3; ++vez) {
        EXPECT_FALSE(DynamoDao::execute(*recusada, "1", &lista, &push));
        EXPECT_EQ(errosGuardados(), vez);
    }
    EXPECT_TRUE(DynamoDao::execute(*recusada, "1", &lista, &push));
    loop.runOnce();
    EXPECT_EQ(desistencias, std::vector<std::string>{"1_2"});
    MultiplayerDBManager::sharedMultiplayerDBManager().deletePendingUpload(*recusada);
    GenericDynamoRequest acaoDesconhecida("1_2", "x", 9, std::nullopt, 3);
    EXPECT_TRUE(DynamoDao::execute(acaoDesconhecida, "1", &lista, &push)) << "an unknown action counts as a failure";

    // 3: the match moved on in the cloud: the player's local matches expire (the next
    // synchronisation reads them again), and the comment is laid on the cloud's match, whose
    // local copy is refreshed at once.
    auto outra = esperandoOOponente();
    outra->gameId = "1_3";
    ASSERT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*jogo));
    ASSERT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(*outra));
    auto atrasada = fila(GenericDynamoRequest::kComments, ItemAttributes{{"ltn", "0"}, {"ltccm", "late"}});
    EXPECT_TRUE(DynamoDao::execute(*atrasada, "1", &lista, &push));
    EXPECT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().hasGameExpired("1_3"));
    EXPECT_FALSE(MultiplayerDBManager::sharedMultiplayerDBManager().hasGameExpired("1_2"));
    EXPECT_EQ(*DynamoGameSessionDao::selectWithGameId("1_2")->at("ctccm").s, "late") << "on the turn it raced last";
    MultiplayerDBManager::sharedMultiplayerDBManager().deletePendingUpload(*atrasada);

    // 4: no network, however often: kept, not counted, nobody told.
    cloud.stop();
    auto semRede = fila(GenericDynamoRequest::kDelete, std::nullopt);
    for (int vez = 0; vez < 6; ++vez) EXPECT_FALSE(DynamoDao::execute(*semRede, "1", &lista, &push));
    EXPECT_EQ(errosGuardados(), 0);
    for (int action : {GenericDynamoRequest::kAssociate, GenericDynamoRequest::kDissociate, GenericDynamoRequest::kPut,
                       GenericDynamoRequest::kComments}) {
        GenericDynamoRequest r("1_2", "2", action, ItemAttributes{{"ltn", "1"}}, 0);
        EXPECT_FALSE(DynamoDao::execute(r, "1", &lista, &push)) << action;
        EXPECT_EQ(r.errorCount, 0) << action;
    }
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(desistencias.size(), 2u);
    platform::NotificationCenter::shared().removeObserver(aviso);
}

// Only a definite refusal counts toward giving a write up (result 2); a busy or failing service
// (or a proxy or gateway in front of it: 429, 408, 5xx, a 4xx page that names no error of the
// service), credentials to renew, a clock to correct, an unreadable answer and the network keep
// it waiting (result 4), however long. Answers given as HTTP go through the database client as
// the cloud's would.
TEST_F(QueuedWrites, OnlyDefiniteRefusalsCountTowardGivingAWriteUp) {
    using platform::CloudClientError;
    using platform::CloudServiceError;
    struct Case {
        std::function<void()> falha;
        int resultado;
        const char* porque;
    };
    const auto servico = [](const char* nome, const char* mensagem, int status) {
        return [=] { throw CloudServiceError(nome, mensagem, status); };
    };
    const auto resposta = [](int status, const char* corpo) {
        return [=] {
            platform::HttpResponse r;
            r.status = status;
            r.body = corpo;
            platform::CloudDatabaseClient::readAnswer(r);
        };
    };
    const char* const kPagina = "<html><head><title>429 Too Many Requests</title></head><body>Slow down</body></html>";
    const char* const kProibido = "<!DOCTYPE html><html><body><h1>403 Forbidden</h1>Request blocked.</body></html>";
    const Case casos[] = {
        {servico("ValidationException", "Cannot update attribute id", 400), 2, "a request the service refuses"},
        {servico("SerializationException", "", 400), 2, "a body it cannot read"},
        {servico("AccessDeniedException", "", 400), 2, "not allowed"},
        {servico("ResourceNotFoundException", "", 400), 2, "no such table"},
        {[] { throw std::runtime_error("the write's text cannot be sent"); }, 2, "a request that cannot be made"},
        {servico("InternalServerError", "", 500), 4, "the service failed"},
        {servico("ServiceUnavailable", "", 503), 4, "the service is away"},
        {servico("UnknownError", "Bad Gateway", 502), 4, "a proxy in between failed"},
        {servico("ProvisionedThroughputExceededException", "", 400), 4, "throttled"},
        {servico("ThrottlingException", "", 400), 4, "throttled"},
        {servico("UnrecognizedClientException", "", 400), 4, "credentials it does not know"},
        {servico("ExpiredTokenException", "", 400), 4, "expired credentials"},
        {servico("MissingAuthenticationTokenException", "", 400), 4, "unsigned"},
        {servico("InvalidSignatureException", "Signature expired: 20130515T120000Z is now earlier than ...", 400), 4,
         "the clock off"},
        {servico("InvalidSignatureException", "The request signature we calculated does not match", 400), 4,
         "signed with what is not the credentials'"},
        {servico("ConditionalCheckFailedException", "", 400), 3, "the condition"},
        {[] { throw CloudClientError("offline", "NSURLErrorDomain", -1009); }, 4, "offline"},
        {[] { throw CloudClientError("timed out", "NSURLErrorDomain", -1001); }, 4, "a time-out"},
        {[] { throw CloudClientError("AWS: error validating credentials", "Validate credentials", -1009); }, 4,
         "no credentials to be had"},
        {[] { throw CloudClientError("The cloud database's answer could not be read.", "CloudDatabase", -1); }, 4,
         "an unreadable answer"},
        {servico("UnknownError", "", 429), 4, "too many requests, said by a proxy"},
        {servico("UnknownError", "", 408), 4, "a request timed out at a proxy"},
        // As HTTP answers, through the database client.
        {resposta(429, kPagina), 4, "429 with a proxy's HTML page"},
        {resposta(429, R"({"message": "Too Many Requests"})"), 4, "429 with a gateway's JSON of no error type"},
        {resposta(429, ""), 4, "429 with an empty body"},
        {resposta(408, "Request Timeout"), 4, "408 in plain text"},
        {resposta(403, kProibido), 4, "403 with a gateway's HTML page"},
        {resposta(400, "Bad Request"), 4, "400 in plain text"},
        {resposta(404, ""), 4, "404 with an empty body"},
        {resposta(502, "<html><body>502 Bad Gateway</body></html>"), 4, "502 with a proxy's HTML page"},
        {resposta(503, ""), 4, "503 with an empty body"},
        {resposta(400, R"({"__type": "com.amazonaws.dynamodb.v20111205#ThrottlingException"})"), 4,
         "the service's throttling"},
        {resposta(400, R"({"__type": "com.amazon.coral.validate#ValidationException", "message": "bad"})"), 2,
         "the service's own refusal"},
        {resposta(404, R"({"__type": "com.amazonaws.dynamodb.v20111205#ResourceNotFoundException"})"), 2,
         "the service's no such table"},
        {resposta(400, R"({"__type": "com.amazonaws.dynamodb.v20111205#ConditionalCheckFailedException"})"), 3,
         "the service's condition"},
    };
    for (const Case& caso : casos) {
        try {
            caso.falha();
            ADD_FAILURE() << caso.porque << ": nothing failed";
        } catch (const std::exception& falha) {
            EXPECT_EQ(dynamo_result::fromFailure(falha), caso.resultado) << caso.porque << ": " << falha.what();
        }
    }
}

TEST_F(QueuedWrites, AWriteSurvivesItsSenderKilledMidSendAndGoesOutAfterTheRestart) {
    AmazonClientManager::ddb();  // credentials in the keychain, shared with the child
    naNuvemNoTurnoAnterior();
    const auto jogo = esperandoOOponente();
    cloud.pause();  // the write will hang in the middle of its request
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        close(canal[0]);
        auto& db = MultiplayerDBManager::sharedMultiplayerDBManager();
        GenericDynamoRequest pedido("1_2", *MultiplayerUtils::md5FromString("1_2"), GenericDynamoRequest::kPut,
                                    SerializedClassesHelper::createDictionaryFromGame(*jogo), 0);
        db.insertPendingUpload(pedido, "1");
        auto guardado = db.selectAllPendingUploadsByUserId("1").back();
        if (write(canal[1], "+", 1) != 1) _exit(1);
        if (DynamoDao::execute(*guardado, "1", nullptr, nullptr)) db.deletePendingUpload(*guardado);
        _exit(0);
    }
    close(canal[1]);
    char sinal = 0;
    ASSERT_EQ(read(canal[0], &sinal, 1), 1);
    // Killed once its request has gone out: its bytes wait, unread, at the paused cloud.
    const bool saiu = testsupport::waitUntil([&] { return pedidoEsperaNaNuvem(cloud.port()); });
    kill(filho, SIGKILL);
    EXPECT_TRUE(saiu) << "the request never reached the cloud";
    int estado = 0;
    waitpid(filho, &estado, 0);
    close(canal[0]);
    EXPECT_TRUE(WIFSIGNALED(estado));
    cloud.resume();

    // The restarted game finds the write in its queue and sends it.
    MultiplayerLocalDB::resetForTests();
    MultiplayerDBManager::resetForTests();
    auto pendentes = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId("1");
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0]->hashKey, "1_2");
    EXPECT_TRUE(DynamoDao::execute(*pendentes[0], "1", nullptr, nullptr));
    MultiplayerDBManager::sharedMultiplayerDBManager().deletePendingUpload(*pendentes[0]);
    EXPECT_TRUE(MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId("1").empty());
    const auto item = DynamoGameSessionDao::selectWithGameId("1_2");
    ASSERT_TRUE(item);
    EXPECT_EQ(*item->at("ctn").s, "2");
    EXPECT_EQ(*item->at("cna").s, "Ana");
}

}  // namespace
