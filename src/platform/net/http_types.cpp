// Header lists with case-insensitive names.
#include "platform/net/http_types.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// Sizes are compared first because std::equal reads as many characters of b as a has.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast matters: std::tolower is undefined for the negative values a plain char
               // may hold.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void HttpHeaders::set(std::string_view name, std::string_view value) {
    // Removing first means a replaced field moves to the end of the list instead of keeping its
    // place.
    remove(name);
    add(name, value);
}

void HttpHeaders::add(std::string_view name, std::string_view value) {
    fields_.emplace_back(std::string(name), std::string(value));
}

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return sameName(f.first, name); });
}

std::optional<std::string> HttpHeaders::find(std::string_view name) const {
    for (const Field& f : fields_) {
        if (sameName(f.first, name)) return f.second;
    }
    return std::nullopt;
}

std::string HttpHeaders::value(std::string_view name) const {
    // A missing field and one with an empty value look alike here; find tells them apart.
    return find(name).value_or(std::string());
}

}  // namespace platform
