/*
 * Stamps answers with the current time and a fresh random id, and decodes percent-escaped text in
 * a single pass.
 */
#include "cloud_http.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/core/utc_text.h"
#include "platform/crypto/random_bytes.h"

namespace cloud {

// Decoded output is not scanned again, so %2541 becomes %41 and not A, and %2B stays a plus sign
// even in a form's text.
std::string percentDecoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (plusIsSpace && text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string randomRequestId() {
    const std::string b = platform::secureRandomBytes(16).value_or(std::string(16, '\0'));
    char text[40];
    // Goes through unsigned char so that a byte such as 0xF0 prints as f0, not sign-extended to
    // fffffff0.
    const auto u = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(b[static_cast<size_t>(i)])); };
    // The masks set the version digit to 4 and the top variant bits to 10, as random UUIDs have
    // them: 0xAB as seventh byte prints as 4b.
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", u(0), u(1),
                  u(2), u(3), u(4), u(5), (u(6) & 0x0f) | 0x40, u(7), (u(8) & 0x3f) | 0x80, u(9), u(10), u(11), u(12),
                  u(13), u(14), u(15));
    return text;
}

void stampAnswer(Response& response) {
    response.setHeader("Date", platform::utcText(static_cast<double>(std::time(nullptr)), platform::UtcFormat::http));
    response.setHeader("x-amzn-RequestId", randomRequestId());
}

}  // namespace cloud
