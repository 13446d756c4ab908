// vantoro-cloud's token-vending server reading requests: /registerdevice and /gettoken with
// their query values taken from the input's lines (uid, key or timestamp, signature). The first
// byte picks the form:
//   0  registerdevice with the lines as uid and key;
//   1  gettoken with the lines as uid, timestamp and signature;
//   2  gettoken for a registered device, signed as devices sign, at the time on the first line
//      ("{now}" stands for the cloud's time).
// An answer of 200 from gettoken is the credentials encrypted for the device: never for a
// request whose signature does not check out.
#include <ctime>
#include <string>

#include "cloud_service_support.h"
#include "fuzz_support.h"
#include "common/http_types.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "token_vending/token_vending_service.h"

namespace {

constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";
constexpr const char* kDeviceKey = "fedcba9876543210fedcba9876543210";

cloud::TokenVendingService& service() {
    static cloud::TokenVendingService* tvm = [] {
        auto* made = new cloud::TokenVendingService(fuzz::cloudStore(), 3600);
        std::string error;
        if (!made->prepare(&error)) __builtin_trap();
        cloud::Request request;
        request.params.emplace("uid", kDevice);
        request.params.emplace("key", kDeviceKey);
        cloud::Response response;
        made->registerDevice(request, response);
        if (response.status != 200) __builtin_trap();
        return made;
    }();
    return *tvm;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest = fuzz::text(data + 1, size - 1);
    const std::string first(fuzz::nextLine(rest)), second(fuzz::nextLine(rest)), third(fuzz::nextLine(rest));
    cloud::Request request;
    cloud::Response response;
    switch (data[0] % 3) {
        case 0:
            request.params.emplace("uid", first);
            request.params.emplace("key", second);
            service().registerDevice(request, response);
            break;
        case 1:
            request.params.emplace("uid", first);
            request.params.emplace("timestamp", second);
            request.params.emplace("signature", third);
            service().getToken(request, response);
            if (response.status == 200 && (first != kDevice ||
                                           third != platform::base64Encode(platform::hmacSha256(kDeviceKey, second))))
                __builtin_trap();
            break;
        default: {
            const std::string timestamp = first == "{now}" ? platform::utcTimestamp(cloud::cloudNow() - platform::kReferenceDateUnixSeconds) : first;
            request.params.emplace("uid", kDevice);
            request.params.emplace("timestamp", timestamp);
            request.params.emplace("signature", platform::base64Encode(platform::hmacSha256(kDeviceKey, timestamp)));
            service().getToken(request, response);
            break;
        }
    }
    return 0;
}
