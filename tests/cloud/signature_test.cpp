// Signature Version 4: the platform's signer against botocore's on a table of requests, and
// vantoro-cloud's own check: it takes each of those requests and refuses any one altered byte,
// a stale signing time, a credential of another service, a key it never issued, expired
// credentials and a request without a signature.
#include <gtest/gtest.h>

#include <cmath>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"

namespace {

using platform::HttpRequest;

// Both sqs requests of the table go to this path, one as a POST form and one as a GET query.
const char* kQueue = "/000000000000/zirudov_iveriv_ovar_uru_vavi";  // a device may receive there

// One row of the table: an unsigned request and the service its signature must be scoped to. The
// tests also pick the expected error name and status by service.
struct Request {
    std::string nome;
    std::string service;
    HttpRequest request;
};

HttpRequest pedido(const std::string& method, const std::string& url, std::vector<std::pair<std::string, std::string>> headers,
                   std::string body) {
    HttpRequest r;
    r.method = method;
    r.url = url;
    for (const auto& [name, value] : headers) r.headers.add(name, value);
    r.body = std::move(body);
    return r;
}

// Rows are reached by position as well as in a loop: front() is the database write, [1] the
// database query and [2] the queue form, so reordering them changes what other tests send. The
// URLs carry the given cloud's port, so a second cloud needs a table of its own.
std::vector<Request> pedidos(const testsupport::CloudProcess& cloud) {
    const std::string item = platform::writeJson(platform::Json{
        {"TableName", "revarid_uvar_ivazovod_arod"},
        {"Item", {{"id", {{"S", "12_34"}}}, {"md5", {{"S", "ABCD"}}}, {"cna", {{"S", "Olá, Zoë ☃ & \"amigos\""}}}}}});
    const std::string consulta = platform::writeJson(platform::Json{
        {"TableName", "revarid_uvar_ivazovod_arod"}, {"HashKeyValue", {{"S", "12_34"}}}});
    const auto json = [](const char* operation) {
        return std::vector<std::pair<std::string, std::string>>{
            {"Content-Type", "application/x-amz-json-1.0"}, {"X-Amz-Target", std::string("DynamoDB_20111205.") + operation}};
    };
    auto comEspacos = json("Query");
    // Signature Version 4 trims a header value and folds its inner blanks before hashing, while
    // the value is sent as it stands. Signer and cloud must both do that folding to agree.
    comEspacos.emplace_back("X-Amz-Meta-Note", "  several   blanks\there  ");
    const std::string formulario = platform::cloudQueryString(
        {{"Action", "SendMessage"}, {"Version", "2012-11-05"}, {"MessageBody", "a b+c&d=e ~*'()!/?%é ☃"}});
    // Given out of order on purpose: cloudQueryString sorts by name, so Action comes first and
    // VisibilityTimeout=0 ends the URL.
    const std::string query = platform::cloudQueryString(
        {{"Version", "2012-11-05"}, {"Action", "ReceiveMessage"}, {"AttributeName.1", "All"}, {"VisibilityTimeout", "0"}});
    return {
        {"json body", "dynamodb", pedido("POST", cloud.url("/"), json("PutItem"), item)},
        {"blanks in a header", "dynamodb", pedido("POST", cloud.url("/"), comEspacos, consulta)},
        {"form body", "sqs",
         pedido("POST", cloud.url(kQueue), {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}},
                formulario)},
        {"query string", "sqs", pedido("GET", cloud.url(std::string(kQueue) + "?" + query), {}, "")},
    };
}

class Signatures : public ::testing::Test {
protected:
    // Each test gets its own fixture, hence its own cloud and freshly issued credentials. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
        ASSERT_FALSE(credenciais.accessKey.empty());
    }

    // The error name a refused answer carries ("" for an accepted one).
    static std::string recusa(const platform::HttpResponse& r) {
        if (r.status == 200) return "";
        // A JSON refusal names its error in __type, perhaps after a prefix and '#'. Without a '#',
        // find gives npos, and npos + 1 wraps to 0, so the whole text is kept.
        if (auto json = r.body.starts_with("{") ? platform::parseJson(r.body) : std::nullopt;
            json && json->contains("__type")) {
            std::string tipo = (*json)["__type"];
            return tipo.substr(tipo.find('#') + 1);
        }
        // Other refusals are XML, with the name between <Code> and </Code>; 6 is the length of the
        // opening tag. A body of neither form is returned whole, so that a failed comparison shows
        // it.
        const size_t code = r.body.find("<Code>");
        return code == std::string::npos ? r.body : r.body.substr(code + 6, r.body.find("</Code>") - code - 6);
    }

    static platform::HttpResponse envia(const HttpRequest& r) { return platform::HttpClient::shared().perform(r); }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials credenciais;
};

TEST_F(Signatures, OursAndBotocoresAgreeAndTheCloudTakesThem) {
    // Signing times have whole seconds, so the fraction is dropped before both signers are given
    // the same instant.
    const double agora = std::floor(cloudtest::unixNow());
    for (auto& [nome, service, request] : pedidos(cloud)) {
        SCOPED_TRACE(nome);
        // Signing writes headers into its argument, and botocore must start from the same unsigned
        // request, so a copy is signed.
        HttpRequest assinado = request;
        platform::signCloudRequest(assinado, credenciais, "us-east-1", service, agora);
        EXPECT_EQ(assinado.headers.value("Authorization"),
                  cloudtest::botocoreAuthorization(request, credenciais, service, agora));
        const auto resposta = envia(assinado);
        EXPECT_EQ(resposta.status, 200) << resposta.body;
    }
    // Long-term keys (no session token) sign the same way as botocore's.
    const platform::CloudCredentials chaves{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", ""};
    // This request is only compared, not sent: the cloud did not issue these keys.
    HttpRequest r = pedidos(cloud).front().request;
    const HttpRequest original = r;
    platform::signCloudRequest(r, chaves, "us-east-1", "dynamodb", agora);
    EXPECT_FALSE(r.headers.contains("X-Amz-Security-Token"));
    EXPECT_EQ(r.headers.value("Authorization"), cloudtest::botocoreAuthorization(original, chaves, "dynamodb", agora));
}

TEST_F(Signatures, OneAlteredByteIsRefused) {
    const double agora = cloudtest::unixNow();
    for (auto& [nome, service, request] : pedidos(cloud)) {
        const std::string esperado = service == "sqs" ? "SignatureDoesNotMatch" : "InvalidSignatureException";
        HttpRequest assinado = request;
        platform::signCloudRequest(assinado, credenciais, "us-east-1", service, agora);

        std::vector<std::pair<std::string, HttpRequest>> alterados;
        // The GET row has no body, so it goes through three alterations instead of four.
        if (!assinado.body.empty()) {
            HttpRequest r = assinado;
            // Flipping the lowest bit changes one byte and keeps the length, so the request still
            // arrives whole and only its hash differs.
            r.body[r.body.size() / 2] ^= 0x01;
            alterados.emplace_back("body", r);
        }
        HttpRequest data = assinado;
        std::string quando = data.headers.value("X-Amz-Date");
        // The text ends in Z, so this is the units digit of the seconds: 20240102T030405Z becomes
        // 20240102T030400Z. The time moves by nine seconds at most, so the refusal comes from the
        // signature and not from staleness.
        quando[quando.size() - 2] = quando[quando.size() - 2] == '0' ? '1' : '0';  // one second off
        data.headers.set("X-Amz-Date", quando);
        alterados.emplace_back("signed header", data);
        HttpRequest assinatura = assinado;
        std::string auth = assinatura.headers.value("Authorization");
        // The header ends with the signature's last hex digit; it is swapped for another hex
        // digit, so the signature stays well formed but wrong.
        auth.back() = auth.back() == '0' ? '1' : '0';
        assinatura.headers.set("Authorization", auth);
        alterados.emplace_back("signature", assinatura);
        HttpRequest caminho = assinado;
        // For the queue rows this turns VisibilityTimeout=0 into VisibilityTimeout=1, and the
        // queue name's final i into h. Both must fail as a signature mismatch, even where the
        // altered path names another queue.
        caminho.url.back() ^= 0x01;
        alterados.emplace_back("path or query", caminho);

        for (const auto& [parte, r] : alterados) {
            SCOPED_TRACE(nome + ", " + parte);
            const auto resposta = envia(r);
            if (parte == "path or query" && service == "dynamodb") {
                // "/" changed is another path: the cloud has nothing there, or refuses it.
                EXPECT_NE(resposta.status, 200);
                continue;
            }
            EXPECT_EQ(recusa(resposta), esperado) << resposta.body;
            EXPECT_EQ(resposta.status, service == "sqs" ? 403 : 400);
        }
    }
}

TEST_F(Signatures, StaleForeignUnknownExpiredAndMissingSignaturesAreRefused) {
    const double agora = cloudtest::unixNow();
    // Kept unsigned: each case below signs its own copy, and the missing-signature case sends this
    // one as it is.
    const HttpRequest base = pedidos(cloud)[1].request;  // a query of the database

    HttpRequest velho = base;
    // Signed correctly but dated 1200 seconds back, so only its age can be the reason for refusal.
    platform::signCloudRequest(velho, credenciais, "us-east-1", "dynamodb", agora - 20 * 60);
    auto resposta = envia(velho);
    EXPECT_EQ(recusa(resposta), "InvalidSignatureException");
    EXPECT_NE(resposta.body.find("Signature expired"), std::string::npos) << resposta.body;
    EXPECT_FALSE(resposta.headers.value("Date").empty()) << "clients measure their clock skew by it";

    HttpRequest outroServico = base;
    platform::signCloudRequest(outroServico, credenciais, "us-east-1", "sqs", agora);
    EXPECT_EQ(recusa(envia(outroServico)), "InvalidSignatureException");

    HttpRequest outraRegiao = base;
    platform::signCloudRequest(outraRegiao, credenciais, "eu-west-1", "dynamodb", agora);
    EXPECT_EQ(recusa(envia(outraRegiao)), "InvalidSignatureException");

    HttpRequest desconhecida = base;
    // The secret and token are genuine, so the unknown key id alone decides, and the error name
    // differs from that of a bad signature.
    platform::signCloudRequest(desconhecida, {"ASIAUNKNOWNKEY000000", credenciais.secretKey, credenciais.sessionToken},
                               "us-east-1", "dynamodb", agora);
    EXPECT_EQ(recusa(envia(desconhecida)), "UnrecognizedClientException");

    HttpRequest outroToken = base;
    // The false token is in place before signing, so the signature is computed over it and the
    // refusal must come from the token not matching the key.
    platform::signCloudRequest(outroToken, {credenciais.accessKey, credenciais.secretKey, "another token"}, "us-east-1",
                               "dynamodb", agora);
    EXPECT_EQ(recusa(envia(outroToken)), "UnrecognizedClientException");

    EXPECT_EQ(recusa(envia(base)), "MissingAuthenticationTokenException");

    // A refusal that quotes a header's bytes that are not UTF-8 is still a JSON answer.
    HttpRequest semUtf8 = base;
    platform::signCloudRequest(semUtf8, credenciais, "us-east-1", "dynamodb", agora);
    // Set after signing, because the signer would write its own date.
    semUtf8.headers.set("X-Amz-Date", "2026\x81\x91");
    resposta = envia(semUtf8);
    EXPECT_EQ(resposta.status, 400);
    EXPECT_EQ(recusa(resposta), "IncompleteSignatureException") << resposta.body;

    // With a lifetime of 0 the credentials have expired by the time they are used. This is a
    // second cloud, so base's URL is replaced before signing.
    testsupport::CloudProcess vencida({"--token-lifetime", "0"});
    const auto credenciaisVencidas = cloudtest::issueCredentials(vencida);
    HttpRequest r = base;
    r.url = vencida.url("/");
    platform::signCloudRequest(r, credenciaisVencidas, "us-east-1", "dynamodb", cloudtest::unixNow());
    EXPECT_EQ(recusa(envia(r)), "ExpiredTokenException");
    HttpRequest fila = pedidos(vencida)[2].request;
    platform::signCloudRequest(fila, credenciaisVencidas, "us-east-1", "sqs", cloudtest::unixNow());
    // The queue service reports expiry under a shorter name than the database does.
    EXPECT_EQ(recusa(envia(fila)), "ExpiredToken");
}

TEST(SignatureText, EncodingAndCanonicalQueries) {
    // Unreserved characters stay, and other bytes become uppercase hex one by one, so é gives
    // %C3%A9. The flag in the next call keeps slashes, as a path needs.
    EXPECT_EQ(platform::cloudUriEncode("aZ09-_.~ /+=:é"), "aZ09-_.~%20%2F%2B%3D%3A%C3%A9");
    EXPECT_EQ(platform::cloudUriEncode("/a b/c", true), "/a%20b/c");
    // Equal names are ordered by value: a=1 comes before a=x%20y although it was given later.
    EXPECT_EQ(platform::cloudQueryString({{"b", "2"}, {"a", "x y"}, {"a", "1"}}), "a=1&a=x%20y&b=2");
    EXPECT_EQ(platform::cloudAmzDate(1704164645.9), "20240102T030405Z");
}

}  // namespace
