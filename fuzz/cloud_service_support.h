// What the fuzz targets of vantoro-cloud's credential-checked services share: one store in the
// scratch folder, credentials the token-vending server would have issued, and requests made up
// from the fuzzer's bytes (written out in lines, or signed as the game's cloud clients sign).
#pragma once
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "store/cloud_store.h"
#include "common/http_types.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/net/http_types.h"
#include "common/signature_check.h"

namespace fuzz {

// The credentials `issuedCredentials` knows, issued to the device kFuzzDevice.
extern const platform::CloudCredentials kCloudCredentials;
extern const char* const kFuzzDevice;
std::optional<cloud::IssuedCredentials> issuedCredentials(const std::string& accessKey);

// The cloud's SQLite store, opened in the scratch folder on first use.
cloud::CloudStore& cloudStore();

// The next line of `rest`, taken off it.
std::string_view nextLine(std::string_view& rest);

// A POST written in lines: its target, then one value a header of `headers` (an empty line
// leaves the header out), then the body. "{now}" and "{day}" stand for the cloud's time and
// day, so that a stored input stays within the signature's 15 minutes.
cloud::Request writtenRequest(std::string_view lines, std::initializer_list<const char*> headers);

// `request` (a POST to "/") signed for `service` at the cloud's time, as the server receives it.
cloud::Request signedRequest(platform::HttpRequest request, std::string_view service);

}  // namespace fuzz
