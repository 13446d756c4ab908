// The device's cloud identity and credentials: registration and token requests against a real
// vantoro-cloud, the keychain items as named (0600 in a 0700 folder, never logged), expiry a
// quarter of an hour early, renewal under the lock with both named queues asking at once, a
// device registered again after the cloud's data was replaced, and the cloud client manager's
// handling of credential problems (pop-up once every 20, events, wiping).
#include <sys/stat.h>

#include <latch>

#include "Multiplayer/AmazonTVMClient.h"
#include "Multiplayer/JSONUtilities.h"
#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameThreadManager.h"
#include "cloud_fixture.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"
#include "platform/net/http_client.h"
#include "platform/storage/keychain.h"
#include "base/SharedHook.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace {

using Keys = AmazonKeyChainWrapper;

std::string item(const char* sufixo) { return Keys::getValueFromKeyChain(Keys::itemName(sufixo)).value_or(""); }

bool hexMinusculo(const std::string& texto) {
    return texto.size() == 32 && texto.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class Credentials : public CloudTest {};

TEST_F(Credentials, AFreshInstallRegistersGetsATokenAndKeepsItInTheKeychain) {
    testsupport::LogCapture registro;
    auto db = AmazonClientManager::ddb();
    ASSERT_TRUE(db);
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), 1);
    EXPECT_EQ(credenciaisEmitidas(), 1);

    const std::string prefixo = "com.kivora.vantoro.voreve.";
    EXPECT_EQ(platform::Keychain::shared().names(),
              (std::vector<std::string>{prefixo + "AWSAccessKey", prefixo + "AWSExpirationDate", prefixo + "AWSSecretKey",
                                        prefixo + "AWSSecurityToken", prefixo + "KEY", prefixo + "UID"}));
    EXPECT_TRUE(hexMinusculo(item("UID")));
    EXPECT_TRUE(hexMinusculo(item("KEY")));
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices WHERE uid = '" + item("UID") + "'"), 1);
    const double expira = Keys::convertStringToDate(item("AWSExpirationDate"));
    EXPECT_NEAR(expira - (relogio.now() + platform::kReferenceDateUnixSeconds), 12 * 3600, 60);
    EXPECT_EQ(db->credentials(), (platform::CloudCredentials{item("AWSAccessKey"), item("AWSSecretKey"),
                                                             item("AWSSecurityToken")}));

    struct stat arquivo{}, pasta{};
    ASSERT_EQ(stat(platform::Keychain::shared().file().c_str(), &arquivo), 0);
    ASSERT_EQ(stat(platform::Keychain::shared().folder().c_str(), &pasta), 0);
    EXPECT_EQ(arquivo.st_mode & 0777, 0600u);
    EXPECT_EQ(pasta.st_mode & 0777, 0700u);

    // Within the credentials' lifetime nothing is asked again, and the same client is handed out.
    EXPECT_EQ(AmazonClientManager::ddb(), db);
    EXPECT_TRUE(AmazonClientManager::sqs());
    EXPECT_EQ(credenciaisEmitidas(), 1);
    EXPECT_TRUE(AmazonTVMClient(cloud.url(), false).anonymousRegister()->wasSuccessful());
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), 1) << "a stored identity is not registered again";

    for (const auto& linha : registro.lines())
        for (const char* segredo : {"KEY", "AWSSecretKey", "AWSSecurityToken", "AWSAccessKey"})
            EXPECT_EQ(linha.find(item(segredo)), std::string::npos) << segredo << " in the log: " << linha;
}

TEST_F(Credentials, CredentialsCountAsExpiredAQuarterOfAnHourEarly) {
    const double agora = relogio.now() + platform::kReferenceDateUnixSeconds;
    EXPECT_TRUE(Keys::areCredentialsExpired()) << "no expiry stored";
    struct Case {
        double minutos;
        bool expirada;
    } casos[] = {{14, true}, {16, false}, {-5, true}, {15.5, false}};
    for (const auto& caso : casos) {
        const long long ms = static_cast<long long>((agora + caso.minutos * 60) * 1000);
        Keys::storeValueInKeyChain(std::to_string(ms), Keys::itemName("AWSExpirationDate"));
        EXPECT_EQ(Keys::areCredentialsExpired(), caso.expirada) << caso.minutos;
    }
    EXPECT_EQ(Keys::convertStringToDate("1700000000999"), 1700000000.0) << "the milliseconds are cut";
    EXPECT_EQ(Keys::convertStringToDate("junk"), 0.0);
    Keys::storeCredentialsInKeyChain("a", "s", "t", std::to_string(static_cast<long long>(agora + 3600) * 1000));
    EXPECT_TRUE(Keys::getCredentialsFromKeyChain());
    platform::Keychain::shared().remove(Keys::itemName("AWSSecurityToken"));
    EXPECT_FALSE(Keys::getCredentialsFromKeyChain()) << "one missing";
}

class Renewal : public CloudTest {};

TEST_F(Renewal, ExpiredCredentialsAreRenewedOnceUnderTheLockWhileBothQueuesAsk) {
    const auto antigo = AmazonClientManager::ddb();
    const std::string chaveAntiga = item("AWSAccessKey");
    EXPECT_EQ(credenciaisEmitidas(), 1);

    // The stored credentials run out in 14 minutes (the cloud signs its answers with real time,
    // so fresh ones always look fresh: the stored expiry stands for the time gone by).
    const double agora = relogio.now() + platform::kReferenceDateUnixSeconds;
    Keys::storeValueInKeyChain(std::to_string(static_cast<long long>((agora + 14 * 60) * 1000)),
                                 Keys::itemName("AWSExpirationDate"));
    ASSERT_TRUE(Keys::areCredentialsExpired());
    auto& filas = GameThreadManager::sharedGameThreadManager();
    std::latch largada(2);
    std::atomic<int> escritos{0};
    for (const char* fila : {"GameSyncronizerThreadId", "GameSyncronizerSendPointsThreadId"}) {
        filas.addBlock(
            [&, fila] {
                largada.arrive_and_wait();
                const std::string id = std::string("renewal_") + fila;
                const platform::CloudItem jogo{{"ltn", platform::CloudAttributeValue::string("1")}};
                if (DynamoGameSessionDao::put(id, *MultiplayerUtils::md5FromString(id), jogo, "", false, false) == 0)
                    ++escritos;
            },
            fila);
    }
    for (const char* fila : {"GameSyncronizerThreadId", "GameSyncronizerSendPointsThreadId"})
        filas.getOperationById(fila).waitUntilAllOperationsAreFinished();

    EXPECT_EQ(escritos, 2);
    EXPECT_EQ(credenciaisEmitidas(), 2) << "one renewal for both queues";
    EXPECT_NE(item("AWSAccessKey"), chaveAntiga);
    const auto novo = AmazonClientManager::ddb();
    EXPECT_NE(novo, antigo) << "both clients are made again";
    EXPECT_EQ(novo->credentials().accessKey, item("AWSAccessKey"));
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM database_items"), 2);
    EXPECT_TRUE(avisos().empty());
}

// An outage is told once, however many calls fail in it (a write waiting through a long one
// tries again every minute); the next outage, after the cloud answered, is told again.
TEST_F(Credentials, WithTheServerUnreachableThePopUpShowsOnceAnOutageAndEachCallSendsAnEvent) {
    const auto faltaDe25 = [&] {
        for (int i = 0; i < 25; ++i) {
            try {
                AmazonClientManager::ddb();
                ADD_FAILURE() << "no client without credentials";
            } catch (const platform::CloudClientError& e) {
                EXPECT_EQ(e.code(), -1009);
                EXPECT_EQ(e.domain(), "Validate credentials");
                EXPECT_STREQ(e.what(), "AWS: error validating credentials");
            }
        }
    };
    const std::pair<std::string, std::string> aviso{"Problem connecting",
                                                    "Please check time/date on your device and your internet connection."};
    cloud.stop();
    faltaDe25();
    EXPECT_EQ(avisos(), (std::vector<std::pair<std::string, std::string>>(1, aviso)));
    EXPECT_EQ(eventos(), std::vector<std::string>(25, "AWS: error validating credentials"));
    EXPECT_FALSE(AmazonClientManager::sqs()) << "no queue client either";
    EXPECT_TRUE(platform::Keychain::shared().names().empty()) << "no identity was kept";

    ASSERT_TRUE(cloud.start(true));
    EXPECT_TRUE(DynamoUserDao::findOpponentIds("100")) << "the cloud answers again";
    EXPECT_EQ(avisos().size(), 1u);
    cloud.stop();
    Keys::storeValueInKeyChain("1000", Keys::itemName("AWSExpirationDate"));
    faltaDe25();
    EXPECT_EQ(avisos(), (std::vector<std::pair<std::string, std::string>>(2, aviso))) << "a new outage";
    EXPECT_EQ(AmazonClientManager::problemCount(), 50);
}

// The models tell an outage through the flow above them. With no flow (the hook unset, as before
// the application delegate connects it) no alert is shown, and the models keep the outage untold:
// the first failure once a flow is there asks it, and a flow that could not show the alert (a race
// in front) is asked again at the next failure, until one is shown.
TEST_F(Credentials, AnOutageIsToldOnceAFlowShowsItNotWhileTheHookIsUnset) {
    const std::pair<std::string, std::string> aviso{"Problem connecting",
                                                    "Please check time/date on your device and your internet connection."};
    const auto falha = [&] {
        EXPECT_THROW(AmazonClientManager::ddb(), platform::CloudClientError);
        loop.runOnce();  // the alert is asked for on the main run loop
    };
    cloud.stop();
    setHook<MultiplayerFlowHook>({});
    EXPECT_FALSE(readHook<MultiplayerFlowHook>()->showPopUpWithTitle("t", "m", true, true)) << "unset: nothing shown";
    EXPECT_EQ(readHook<MultiplayerFlowHook>()->numberOfFriendsPlayingWith(), -1) << "unset: the friends not known";
    falha();
    falha();
    EXPECT_TRUE(fluxo.popUps.empty());

    fluxo.install();
    fluxo.showsAlerts = false;
    falha();
    EXPECT_EQ(fluxo.popUps, (std::vector<std::pair<std::string, std::string>>(1, aviso))) << "asked, not shown";
    fluxo.showsAlerts = true;
    falha();
    EXPECT_EQ(fluxo.popUps, (std::vector<std::pair<std::string, std::string>>(2, aviso))) << "asked again, shown";
    falha();
    falha();
    EXPECT_EQ(fluxo.popUps.size(), 2u) << "told once in the outage";
    EXPECT_EQ(AmazonClientManager::problemCount(), 6);
}

TEST_F(Credentials, CaughtFailuresAreHandledByKind) {
    AmazonClientManager::ddb();
    ASSERT_FALSE(item("AWSAccessKey").empty());

    AmazonClientManager::exceptionHappened(platform::CloudClientError("timed out", "NSURLErrorDomain", -1001));
    EXPECT_FALSE(item("AWSAccessKey").empty()) << "a network failure changes nothing";
    EXPECT_EQ(AmazonClientManager::problemCount(), 0);

    AmazonClientManager::exceptionHappened(platform::CloudServiceError("ConditionalCheckFailedException", "", 400));
    EXPECT_EQ(eventos(), std::vector<std::string>{"AWS: service exception"});
    EXPECT_FALSE(item("AWSAccessKey").empty());

    AmazonClientManager::exceptionHappened(platform::CloudClientError("could not sign", "Client", 0));
    EXPECT_TRUE(item("AWSAccessKey").empty()) << "a failure of the client itself is a credential problem";
    EXPECT_FALSE(item("UID").empty()) << "the identity stays";
    EXPECT_EQ(AmazonClientManager::problemCount(), 1);

    AmazonClientManager::ddb();
    AmazonClientManager::exceptionHappened(platform::CloudServiceError("UnrecognizedClientException", "", 400));
    EXPECT_TRUE(item("AWSAccessKey").empty()) << "credentials the service refuses are dropped";
    AmazonClientManager::exceptionHappened(std::runtime_error("anything else"));
    EXPECT_EQ(AmazonClientManager::problemCount(), 2);
}

TEST_F(Credentials, AnIncompleteIdentityIsWipedAndTheNextCallRegistersAnew) {
    AmazonClientManager::ddb();
    const std::string uid = item("UID");
    platform::Keychain::shared().remove(Keys::itemName("KEY"));
    AmazonClientManager::problemValidatingCredentials();
    EXPECT_TRUE(platform::Keychain::shared().names().empty());
    relogio.advance(1);
    AmazonClientManager::ddb();
    EXPECT_NE(item("UID"), uid);
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), 2);
}

// The cloud's data replaced by an empty folder forgets the device and its credentials. The next
// call, whether the stored credentials are still valid (the database refuses them) or have
// expired (the token request is refused), registers the device again, once, and goes on without
// a problem shown.
TEST_F(Credentials, AfterTheCloudsDataWasReplacedTheDeviceRegistersAgainOnceAndGoesOn) {
    ASSERT_TRUE(DynamoUserDao::findOpponentIds("100"));
    for (const bool expiradas : {false, true}) {
        SCOPED_TRACE(expiradas ? "expired credentials" : "valid credentials");
        const std::string antes = item("UID");
        cloud.stop();
        for (const auto& entrada : std::filesystem::directory_iterator(cloud.dataDir()))
            std::filesystem::remove_all(entrada.path());
        ASSERT_TRUE(cloud.start(true));
        if (expiradas) Keys::storeValueInKeyChain("1000", Keys::itemName("AWSExpirationDate"));
        EXPECT_TRUE(DynamoUserDao::findOpponentIds("100")) << "the call went on";
        EXPECT_NE(item("UID"), antes) << "a new identity";
        EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), 1) << "registered once";
        EXPECT_EQ(AmazonClientManager::problemCount(), 0);
        EXPECT_TRUE(avisos().empty());
    }
}

// The token-vending server answers 401 both to a device it does not know and to a signature
// made with the wrong key; only the first makes a new identity. A device whose key no longer
// matches keeps its identity (no new registration, nothing taken over) and has a problem.
TEST_F(Credentials, OnlyADeviceTheServerDoesNotKnowRegistersAgain) {
    AmazonClientManager::ddb();
    const std::string uid = item("UID");
    AmazonTVMClient cliente(cloud.url(), false);
    Keys::storeValueInKeyChain(std::string(32, 'f'), Keys::itemName("KEY"));
    const auto assinadaErrada = cliente.getToken();
    ASSERT_TRUE(assinadaErrada);
    EXPECT_EQ(assinadaErrada->code, 500) << "a wrong signature is not an unknown device";

    Keys::storeValueInKeyChain("1000", Keys::itemName("AWSExpirationDate"));
    EXPECT_THROW(AmazonClientManager::ddb(), platform::CloudClientError);
    EXPECT_EQ(item("UID"), uid) << "the identity stays";
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), 1) << "nothing registered";
    EXPECT_EQ(AmazonClientManager::problemCount(), 1);

    Keys::registerDeviceId(std::string(32, '1'), std::string(32, '2'));
    const auto desconhecido = cliente.getToken();
    ASSERT_TRUE(desconhecido);
    EXPECT_EQ(desconhecido->code, 401);
    EXPECT_EQ(desconhecido->message, AmazonTVMClient::kDispositivoDesconhecido);
    EXPECT_NO_THROW(AmazonClientManager::ddb()) << "an unknown device registers again and goes on";
    EXPECT_NE(item("UID"), std::string(32, '1'));
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), 2);
}

// The token-vending server takes a bounded number of new devices a minute and answers 429 past
// it. A fresh install then has no cloud for that call (one registration asked for, nothing kept,
// no loop), and registers at a later call once the server takes new devices again. Two a minute:
// the next one is taken 30 s after the refusal, time enough on a busy machine for the refused call.
class BusyRegistration : public CloudTest {
protected:
    BusyRegistration() : CloudTest({"--registrations-per-minute", "2"}) {}
};

TEST_F(BusyRegistration, ARefusedRegistrationIsTriedAgainAtALaterCall) {
    const auto registra = [&] {
        platform::HttpRequest pedido;
        pedido.url = cloud.url("/registerdevice?uid=" + platform::hexEncode(*platform::secureRandomBytes(16)) +
                               "&key=" + platform::hexEncode(*platform::secureRandomBytes(16)));
        return platform::HttpClient::shared().perform(pedido).status;
    };
    int recusas = 0;
    for (int i = 0; i < 500 && recusas == 0; ++i) recusas += registra() == 429;
    ASSERT_EQ(recusas, 1) << "the server took 500 new devices at once";
    const int registrados = contaNaNuvem("SELECT count(*) FROM tvm_devices");

    testsupport::LogCapture registro;
    EXPECT_THROW(AmazonClientManager::ddb(), platform::CloudClientError);
    const auto pedidos = [&](const char* linha) {
        const auto linhas = registro.lines();
        return std::count_if(linhas.begin(), linhas.end(),
                             [&](const std::string& l) { return l.find(linha) != std::string::npos; });
    };
    EXPECT_EQ(pedidos("429 - /registerdevice"), 1) << "one registration for the call, not a loop";
    EXPECT_EQ(pedidos("/gettoken"), 0);
    EXPECT_TRUE(platform::Keychain::shared().names().empty()) << "no identity kept";
    EXPECT_EQ(contaNaNuvem("SELECT count(*) FROM tvm_devices"), registrados);

    const bool conectou = testsupport::waitUntil([&] {
        try {
            return AmazonClientManager::ddb() != nullptr;
        } catch (const platform::CloudClientError&) {
            return false;
        }
    });
    EXPECT_TRUE(conectou) << "a later call registers the device";
    EXPECT_TRUE(hexMinusculo(item("UID")));
    EXPECT_TRUE(DynamoUserDao::findOpponentIds("100")) << "and the cloud answers it";
}

TEST_F(Credentials, TokenRequestsAndAnswers) {
    struct Case {
        const char* texto;
        const char* codificado;
    } casos[] = {{"2013-05-15T12:00:00Z", "2013-05-15T12%3A00%3A00Z"},
                 {"ab+/c=", "ab%2B%2Fc%3D"},
                 {"a b\"!*'();@&$,?%#[]", "a%20b%22%21%2A%27%28%29%3B%40%26%24%2C%3F%25%23%5B%5D"}};
    for (const auto& caso : casos) EXPECT_EQ(GetTokenRequest::urlEncode(caso.texto), caso.codificado);
    const std::string url = GetTokenRequest("tvm.example", "u", "k", true).buildRequestUrl();
    EXPECT_TRUE(url.starts_with("https://tvm.example/gettoken?uid=u&timestamp=")) << url;
    EXPECT_EQ(GetTokenRequest::signature("2013-05-15T12:00:00Z", "key"),
              platform::base64Encode(platform::hmacSha256("key", "2013-05-15T12:00:00Z")));

    for (const char* host : {"HTTP://Tvm.Example.com/", "https://tvm.example.com", "tvm.example.com/"})
        EXPECT_EQ(AmazonTVMClient::getEndpointDomain(host), "tvm.example.com");

    // Answers that do not decode, decrypt or hold the four elements are code 400.
    const std::string chave(32, 'a');
    const auto cifra = [&](const std::string& texto) {
        const std::string iv(16, '\x07');
        return platform::base64Encode(iv + *platform::aesCbcEncrypt(*platform::hexDecode(chave), iv, texto));
    };
    GetTokenResponseHandler handler(chave);
    for (const std::string& corpo : {std::string("not base64!"), platform::base64Encode("short"),
                                     platform::base64Encode(std::string(40, 'x')),
                                     cifra("{accessKey: \"a\", secretKey: \"s\", securityToken: \"t\"}")})
        EXPECT_EQ(handler.handleResponse(200, corpo)->code, 400) << corpo;
    auto bom = std::dynamic_pointer_cast<GetTokenResponse>(
        handler.handleResponse(200, cifra("{accessKey: \"A\", secretKey: \"S\", securityToken: \"T\", expirationDate: \"9\"}")));
    ASSERT_TRUE(bom && bom->wasSuccessful());
    EXPECT_EQ(bom->securityToken, "T");
    EXPECT_EQ(JSONUtilities::getJSONElement("x name: \"v\"", "name"), "v");
    EXPECT_FALSE(JSONUtilities::getJSONElement("x name: v", "name"));

    // A device the server does not know: the refusal is code 401 and nothing is stored.
    Keys::registerDeviceId(std::string(32, '1'), std::string(32, '2'));
    AmazonTVMClient cliente(cloud.url(), false);
    EXPECT_EQ(cliente.getToken()->code, 401);
    EXPECT_TRUE(item("AWSAccessKey").empty());
    Keys::wipeKeyChain();
    EXPECT_EQ(cliente.getToken(), nullptr) << "no key, no request";
}

}  // namespace
