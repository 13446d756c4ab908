/*
 * Gives the device an identity on the token-vending server and trades it for temporary cloud
 * credentials, keeping both in the keychain between calls. Registration comes first, because a
 * token request needs the stored key. Both requests go through processRequest, which turns the
 * HTTP outcome into a Response, and each caller stores its data only when that Response is
 * successful.
 */
#include "Multiplayer/AmazonTVMClient.h"

#include <algorithm>

#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "Multiplayer/Crypto.h"
#include "platform/cloud/cloud_calls.h"
#include "platform/core/log.h"
#include "platform/net/http_client.h"

namespace {

void registraFalha(const Response& resposta) {
    // The message of a failed answer is the server's text, never a secret of the device.
    platform::logf("Token Vending Machine responded with Code: [%d]", resposta.code);
}

// The server's answer to a device it has no record of: "unknown device" (with or without a line
// end), and nothing else.
bool dizDispositivoDesconhecido(std::string texto) {
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r' || texto.back() == ' ')) texto.pop_back();
    // The comparison is exact once the line end is trimmed: "unknown device\r\n" matches, while
    // other capitals or extra words do not.
    return texto == AmazonTVMClient::kDispositivoDesconhecido;
}

}  // namespace

AmazonTVMClient::AmazonTVMClient(const std::string& endpoint, bool useSSL)
    : endpoint_(getEndpointDomain(endpoint)), useSSL_(useSSL) {}

std::string AmazonTVMClient::getEndpointDomain(const std::string& endpoint) {
    std::string host = endpoint;
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (const size_t marca = host.find("://"); marca != std::string::npos) host.erase(0, marca + 3);
    if (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

bool AmazonTVMClient::isValidKeyAndUid() {
    const auto uid = AmazonKeyChainWrapper::getUidForDevice();
    const auto key = AmazonKeyChainWrapper::getKeyForDevice();
    return uid && !uid->empty() && key && !key->empty();
}

std::shared_ptr<Response> AmazonTVMClient::anonymousRegister() {
    if (isValidKeyAndUid()) return std::make_shared<Response>(200, "OK");
    const auto uid = Crypto::generateRandomString();
    const auto key = Crypto::generateRandomString();
    // Without random bytes there is no identity to offer, so this fails before any request is
    // sent.
    if (!uid || !key) return std::make_shared<Response>(500, "");
    ResponseHandler handler;
    auto resposta = processRequest(RegisterDeviceRequest(endpoint_, *uid, *key, useSSL_), handler);
    // The pair is stored only once the server has accepted it; after a refusal nothing is kept and
    // the next call makes up a new pair.
    if (resposta->wasSuccessful())
        AmazonKeyChainWrapper::registerDeviceId(*uid, *key);
    else
        registraFalha(*resposta);
    return resposta;
}

std::shared_ptr<Response> AmazonTVMClient::getToken() {
    const auto uid = AmazonKeyChainWrapper::getUidForDevice();
    const auto key = AmazonKeyChainWrapper::getKeyForDevice();
    // The key both goes into the request and decrypts the answer, so without it nothing is sent. A
    // missing identifier does not stop the call; it is passed as empty text.
    if (!key) return nullptr;
    GetTokenResponseHandler handler(*key);
    auto resposta = processRequest(GetTokenRequest(endpoint_, uid.value_or(""), *key, useSSL_), handler);
    // processRequest returns a plain Response for its own 401 and 500, so the cast gives null
    // there and the keychain is left untouched.
    if (auto token = std::dynamic_pointer_cast<GetTokenResponse>(resposta); token && token->wasSuccessful())
        AmazonKeyChainWrapper::storeCredentialsInKeyChain(token->accessKey, token->secretKey, token->securityToken,
                                                          token->expirationDate);
    else
        registraFalha(*resposta);
    return resposta;
}

std::shared_ptr<Response> AmazonTVMClient::processRequest(const Request& request, ResponseHandler& handler) {
    platform::logf("Request URL: %s://%s%s", useSSL_ ? "https" : "http", endpoint_.c_str(),
                   request.pathForLog().c_str());
    platform::HttpRequest pedido;
    pedido.url = request.buildRequestUrl();
    pedido.timeoutSeconds = kTempoLimite;
    platform::CloudCall chamada("token vending", request.pathForLog());
    const platform::HttpResponse resposta = platform::HttpClient::shared().perform(pedido);
    platform::logf("%d - %s", resposta.status, request.pathForLog().c_str());
    // The call's outcome is reported in three ways: no answer at all, an answer that is an error
    // or has no body, and a usable one. A 200 with an empty body counts as a failure here and
    // becomes code 500 below.
    if (resposta.failed())
        chamada.failed({resposta.errorText.empty() ? "no answer" : resposta.errorText, false});
    else if (resposta.status >= 400 || resposta.body.empty())
        chamada.failed({"HTTP " + std::to_string(resposta.status) + (resposta.status < 400 ? " without a body" : ""), true});
    else
        chamada.answered();
    // The handler is given 200 for any status below 400, so a 201 with a body is handled just like
    // a 200.
    if (!resposta.failed() && !resposta.body.empty() && resposta.status < 400)
        return handler.handleResponse(200, resposta.body);
    // A device the server does not know is told apart (it can register again) from any other
    // refusal, a wrong signature included: the server says which in its answer's text.
    if (!resposta.failed() && resposta.status == 401 && dizDispositivoDesconhecido(resposta.body))
        return std::make_shared<Response>(401, kDispositivoDesconhecido);
    return std::make_shared<Response>(500, "");
}
