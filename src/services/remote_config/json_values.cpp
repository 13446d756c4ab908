/*
 * Reads JSON values and plain texts leniently: what cannot be read gives 0, false or a null
 * pointer rather than an error. The text readers share one pattern: skip blanks, take a sign,
 * consume what fits and ignore the rest. intValueOf chooses a reading by the kind of value and
 * hands texts to intValueOfText.
 */
#include "services/remote_config/json_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace remote_config {

namespace {
// The 32-bit limits are held in 64 bits so that kMax + 1 and the comparisons below cannot
// overflow.
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
}  // namespace

// The result points into section and is valid only while that document lives unchanged. A member
// whose own name contains a dot cannot be reached, and an empty path looks for a member named "".
const platform::Json* valueAtKeyPath(const platform::Json& section, std::string_view keyPath) {
    const platform::Json* node = &section;
    while (true) {
        if (!node->is_object()) return nullptr;
        const size_t dot = keyPath.find('.');
        const std::string_view step = keyPath.substr(0, dot);
        const auto found = node->find(std::string(step));
        if (found == node->end()) return nullptr;
        node = &*found;
        // The last step may lead to a value of any kind; only the nodes walked through have to be
        // objects.
        if (dot == std::string_view::npos) return node;
        keyPath.remove_prefix(dot + 1);
    }
}

std::int32_t intValueOfText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding at 2147483648 keeps a long run of digits from overflowing and still lets
        // "-2147483648" come out exactly; without the minus it is cut to 2147483647.
        if (value > kMax + 1) value = kMax + 1;  // saturates below
    }
    if (negative) value = -value;
    return static_cast<std::int32_t>(value < kMin ? kMin : value > kMax ? kMax : value);
}

bool boolValueOfText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Zeros alone are false. "007" is true by its 7, while "0.5" stops at the point and is false.
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double doubleValueOfText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    const size_t start = i;
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool any = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        // digits() has to stand on the left: with any first, the short circuit would skip it and
        // "1.5" would read as 1.
        any = digits() || any;
    }
    if (!any) return 0.0;
    // The end moves past an exponent only when that has digits, so "2e+" reads as 2.
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits()) end = i;
    }
    // Only digits, a sign, a point and an exponent reach the conversion: no locale, hex or "inf".
    std::string_view number = text.substr(start, end - start);
    // from_chars takes a leading minus but refuses a plus.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is 0; too large is the largest there is.
        const bool minusculo = number.find("e-") != std::string_view::npos || number.find("E-") != std::string_view::npos;
        // from_chars leaves value unchanged when out of range, so the exponent's sign decides:
        // "1e-999" gives 0 and "-1e999" gives -HUGE_VAL.
        if (minusculo) return 0.0;
        return number.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return ptr == number.data() ? 0.0 : value;
}

std::int32_t intValueOf(const platform::Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) {
        // Large unsigned values are caught before the signed read, where one beyond the signed
        // 64-bit range would turn negative.
        const std::int64_t n = value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)
                                   ? kMax
                                   : value.get<std::int64_t>();
        return static_cast<std::int32_t>(n < kMin ? kMin : n > kMax ? kMax : n);
    }
    if (value.is_number()) {
        const double d = std::trunc(value.get<double>());
        // NaN fails both comparisons below and would reach the integer cast, which is undefined
        // for it.
        if (std::isnan(d)) return 0;
        return static_cast<std::int32_t>(d < kMin ? kMin : d > kMax ? kMax : d);
    }
    if (value.is_string()) return intValueOfText(value.get_ref<const std::string&>());
    return 0;
}

std::vector<std::string> splitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t found = text.find(separator, start);
        // For the last piece found is npos, and the oversized count makes substr take the rest. A
        // separator at the end leaves start equal to the size, which substr allows, giving a final
        // empty piece.
        parts.push_back(text.substr(start, found - start));
        if (found == std::string::npos) return parts;
        start = found + 1;
    }
}

const char* kindName(const platform::Json& value) {
    if (value.is_boolean()) return "a truth";
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a text";
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    return "null";
}

}  // namespace remote_config
