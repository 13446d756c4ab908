// Test helper: bytes from a hexadecimal literal, spaces allowed for readability.
#pragma once
#include <string>
#include <string_view>

#include "platform/crypto/encoding.h"

inline std::string unhex(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    return platform::hexDecode(digits).value();
}
