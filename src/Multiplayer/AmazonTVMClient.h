// AmazonTVMClient: the client of the maker's token-vending server. Once per installation it
// makes up the device's identifier and key and registers them; afterwards it asks for temporary
// cloud credentials, proving the device's identity with an HMAC of the time made with its key,
// and stores what the server answers (decrypted with the same key) in the keychain. One attempt
// per call, synchronous on the calling thread (a background queue); not safe for parallel use:
// the cloud client manager calls it under its lock.
// The key goes over the network only at registration; URLs are logged without their query.
// Depends on: the TVM messages, AmazonKeyChainWrapper, Crypto, platform net.
#pragma once
#include <memory>
#include <string>

#include "Multiplayer/TvmMessages.h"

class AmazonTVMClient {
public:
    static constexpr double kTempoLimite = 30;  // seconds a request may take
    static constexpr const char* kDispositivoDesconhecido = "unknown device";

    AmazonTVMClient(const std::string& endpoint, bool useSSL);

    // The host of an address: lower-cased, without "scheme://" and one trailing '/'.
    static std::string getEndpointDomain(const std::string& endpoint);
    // The keychain holds a non-empty identifier and key.
    static bool isValidKeyAndUid();

    // 200 "OK" at once when identity is stored; otherwise registers a new one.
    std::shared_ptr<Response> anonymousRegister();
    // New credentials, stored when the answer is good; nothing when no key is stored.
    std::shared_ptr<Response> getToken();
    // One request: the handler's answer to a body of a status below 400; code 401 with the
    // message kDispositivoDesconhecido when the server says it does not know the device (its
    // 401 answer reads "unknown device"); code 500 for any other failure, a 401 for a wrong
    // signature included.
    std::shared_ptr<Response> processRequest(const Request& request, ResponseHandler& handler);

    const std::string& endpoint() const { return endpoint_; }
    bool useSSL() const { return useSSL_; }

private:
    std::string endpoint_;
    bool useSSL_;
};
