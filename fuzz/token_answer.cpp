// The token-vending client's reading of the server's answer to /gettoken: Base64 of an IV and
// AES-128-CBC cipher text under the device key, whose plain text holds the four credential
// texts (then the expiry read as a date). The first byte picks the form: 0 the body as it
// came, 1 the rest taken as the plain text and encrypted here under the device key (so the
// element reading is reached), 2 a refusal with that body.
#include <string>

#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "Multiplayer/TvmMessages.h"
#include "fuzz_support.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/encoding.h"

namespace {

constexpr const char* kDeviceKey = "000102030405060708090a0b0c0d0e0f";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    std::string body(rest);
    int code = 200;
    switch (data[0] % 3) {
    case 1: {
        const std::string iv = "fuzz-token-iv-16";
        const auto key = platform::hexDecode(kDeviceKey);
        const auto cipher = platform::aesCbcEncrypt(*key, iv, rest);
        if (!cipher) __builtin_trap();
        body = platform::base64Encode(iv + *cipher);
        break;
    }
    case 2:
        code = 400 + data[0] % 100;
        break;
    default:
        break;
    }
    GetTokenResponseHandler handler(kDeviceKey);
    const auto answer = handler.handleResponse(code, body);
    if (answer == nullptr) __builtin_trap();
    if (auto token = std::dynamic_pointer_cast<GetTokenResponse>(answer); token && token->wasSuccessful())
        (void)AmazonKeyChainWrapper::isExpired(AmazonKeyChainWrapper::convertStringToDate(token->expirationDate));
    return 0;
}
