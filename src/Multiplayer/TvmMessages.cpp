/*
 * Builds the URLs for registering a device and getting a token, and turns a code and body into a
 * Response. The request constructors fill fields inherited from Request, whose base() picks the
 * scheme from useSSL. GetTokenRequest signs its time stamp with the key, and
 * GetTokenResponseHandler decrypts the answer with its own copy.
 */
#include "Multiplayer/TvmMessages.h"

#include "Multiplayer/Crypto.h"
#include "Multiplayer/JSONUtilities.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/core/utc_text.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"

std::shared_ptr<Response> ResponseHandler::handleResponse(int code, const std::string& body) {
    return std::make_shared<Response>(code, body);
}

// Each path returns a GetTokenResponse behind the base pointer. Code 200 comes out only with all
// four elements present; one missing falls through to the 400 below, with the undecrypted body as
// message.
std::shared_ptr<Response> GetTokenResponseHandler::handleResponse(int code, const std::string& body) {
    if (code != 200) return std::make_shared<GetTokenResponse>(code, body);
    const auto plain = Crypto::decrypt(body, key);
    if (plain) {
        auto accessKey = JSONUtilities::getJSONElement(*plain, "accessKey");
        auto secretKey = JSONUtilities::getJSONElement(*plain, "secretKey");
        auto securityToken = JSONUtilities::getJSONElement(*plain, "securityToken");
        auto expirationDate = JSONUtilities::getJSONElement(*plain, "expirationDate");
        if (accessKey && secretKey && securityToken && expirationDate)
            return std::make_shared<GetTokenResponse>(std::move(*accessKey), std::move(*secretKey),
                                                      std::move(*securityToken), std::move(*expirationDate));
    }
    return std::make_shared<GetTokenResponse>(400, body);
}

RegisterDeviceRequest::RegisterDeviceRequest(std::string endpoint, std::string uid, std::string key, bool useSSL) {
    this->endpoint = std::move(endpoint);
    this->uid = std::move(uid);
    this->key = std::move(key);
    this->useSSL = useSSL;
}

std::string RegisterDeviceRequest::buildRequestUrl() const {
    return base() + "/registerdevice?uid=" + uid + "&key=" + key;
}

GetTokenRequest::GetTokenRequest(std::string endpoint, std::string uid, std::string key, bool useSSL) {
    this->endpoint = std::move(endpoint);
    this->uid = std::move(uid);
    this->key = std::move(key);
    this->useSSL = useSSL;
}

std::string GetTokenRequest::timestamp() {
    return platform::utcText(platform::cloudSigningTime(), platform::UtcFormat::iso);
}

// hmacSha256 takes the key first, the reverse of this function's own order; both are strings, so a
// swap would still compile.
std::string GetTokenRequest::signature(const std::string& timestamp, const std::string& key) {
    return platform::base64Encode(platform::hmacSha256(key, timestamp));
}

std::string GetTokenRequest::urlEncode(const std::string& text) { return platform::cloudUriEncode(text); }

std::string GetTokenRequest::buildRequestUrl() const {
    // Read once, because the text sent must be the text signed; a second call could fall in the
    // next second.
    const std::string quando = timestamp();
    return base() + "/gettoken?uid=" + urlEncode(uid) + "&timestamp=" + urlEncode(quando) +
           "&signature=" + urlEncode(signature(quando, key));
}
