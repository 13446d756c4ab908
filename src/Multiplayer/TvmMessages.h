// The token-vending client's requests, answers and answer handlers.
//
//   RegisterDeviceRequest   "/registerdevice?uid=%@&key=%@" (hex texts, sent as they are)
//   GetTokenRequest         "/gettoken?uid=%@&timestamp=%@&signature=%@": the UTC time
//                           "yyyy-MM-dd'T'HH:mm:ss'Z'" (with the cloud client's clock-skew
//                           correction) and the Base64 HMAC-SHA256 of it keyed with the device
//                           key's text, each URL-encoded
//   Response                a code (with the meaning of an HTTP status) and a message;
//                           successful when the code is 200
//   GetTokenResponse        adds the four texts of the temporary credentials
//   GetTokenResponseHandler decrypts a 200 answer with the device key; an answer that does not
//                           decode, decrypt or hold the four elements becomes code 400
// Depends on: Crypto, JSONUtilities, platform crypto (HMAC, Base64), cloud (URL encoding, skew).
#pragma once
#include <memory>
#include <optional>
#include <string>

class Response {
public:
    Response(int code, std::string message) : code(code), message(std::move(message)) {}
    virtual ~Response() = default;
    bool wasSuccessful() const { return code == 200; }

    int code;
    std::string message;
};

class GetTokenResponse : public Response {
public:
    GetTokenResponse(int code, std::string message) : Response(code, std::move(message)) {}
    GetTokenResponse(std::string accessKey, std::string secretKey, std::string securityToken,
                     std::string expirationDate)
        : Response(200, ""),
          accessKey(std::move(accessKey)),
          secretKey(std::move(secretKey)),
          securityToken(std::move(securityToken)),
          expirationDate(std::move(expirationDate)) {}

    std::string accessKey;
    std::string secretKey;
    std::string securityToken;
    std::string expirationDate;  // milliseconds since 1970
};

class ResponseHandler {
public:
    virtual ~ResponseHandler() = default;
    // A response with that code and the body as its message.
    virtual std::shared_ptr<Response> handleResponse(int code, const std::string& body);
};

class GetTokenResponseHandler : public ResponseHandler {
public:
    explicit GetTokenResponseHandler(std::string key) : key(std::move(key)) {}
    std::shared_ptr<Response> handleResponse(int code, const std::string& body) override;

    std::string key;  // the device key: 32 hex digits
};

class Request {
public:
    virtual ~Request() = default;
    // The full URL; empty in the base.
    virtual std::string buildRequestUrl() const { return {}; }
    // The path alone, for log lines (the query holds the key or the signature).
    virtual std::string pathForLog() const { return "/"; }

    std::string endpoint;
    std::string uid;
    std::string key;
    bool useSSL = false;

protected:
    std::string base() const { return std::string(useSSL ? "https://" : "http://") + endpoint; }
};

class RegisterDeviceRequest : public Request {
public:
    RegisterDeviceRequest(std::string endpoint, std::string uid, std::string key, bool useSSL);
    std::string buildRequestUrl() const override;
    std::string pathForLog() const override { return "/registerdevice"; }
};

class GetTokenRequest : public Request {
public:
    GetTokenRequest(std::string endpoint, std::string uid, std::string key, bool useSSL);
    std::string buildRequestUrl() const override;
    std::string pathForLog() const override { return "/gettoken"; }

    // The request's time stamp and its signature.
    static std::string timestamp();
    static std::string signature(const std::string& timestamp, const std::string& key);
    // Percent-encodes every byte but letters, digits and - . _ ~ (so ':' is %3A, '/' %2F, '='
    // %3D and '+' %2B).
    static std::string urlEncode(const std::string& text);
};
