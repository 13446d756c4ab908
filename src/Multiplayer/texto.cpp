/*
 * Turns text into code points, lower case, trimmed or percent-decoded text, and numbers.
 * codePoints is the gate for valid UTF-8: lowerCase decodes through it, maps each character and
 * encodes again with appendUtf8, while percentDecode uses it to check its result. The number and
 * truth readers share skipBlanks, read only as far as the text makes sense and report no errors:
 * unusable text gives zero or false. The only shared state is the character locale, made on first
 * use.
 */
#include "Multiplayer/texto.h"

#include "platform/core/utf8.h"
#include "platform/crypto/encoding.h"

#include <locale.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <wctype.h>

namespace multiplayer_texto {
namespace {

// The C library's Unicode character classes, whatever the process locale is.
locale_t unicodeLocale() {
    // Made once, even with several threads calling, and kept for the life of the process. If
    // "C.UTF-8" is not installed the plain "C" locale takes its place, so the functions still work
    // for ASCII.
    static locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

}  // namespace

std::optional<std::vector<char32_t>> codePoints(std::string_view text) { return platform::utf8CodePoints(text); }

// Expects a valid code point, since the value itself is not checked. For 0xE9 the two-byte branch
// gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool isWordCharacter(char32_t cp) {
    // ASCII is decided here without the locale, and the underscore counts as part of a word, which
    // iswalnum_l would not accept.
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    return iswalnum_l(static_cast<wint_t>(cp), unicodeLocale()) != 0;
}

std::string lowerCase(std::string_view text) {
    auto points = codePoints(text);
    std::string out;
    out.reserve(text.size());
    if (!points) {
        // Not UTF-8: only the ASCII letters change.
        for (char c : text) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return out;
    }
    // Characters are mapped one to one, so a letter whose lower case needs several characters is
    // not expanded. The byte length can still change, which makes the reserve above only an
    // estimate.
    for (char32_t cp : *points) appendUtf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), unicodeLocale())));
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two characters must follow the sign: "%41" has them and gives "A", while "%4" is
        // refused.
        if (i + 2 >= text.size()) return std::nullopt;
        auto byte = platform::hexDecode(text.substr(i + 1, 2));
        if (!byte || byte->size() != 1) return std::nullopt;
        out += *byte;
        // Together with the loop's own step this passes the three characters of the escape.
        i += 2;
    }
    // Checked only at the end because one character may be spread over several escapes: "%C3%A9"
    // is valid as a whole, while "%C3" alone is refused.
    if (!codePoints(out)) return std::nullopt;
    return out;
}

std::string trimBlanksAndLineBreaks(std::string_view text) {
    constexpr std::string_view kBrancos = " \t\n\r\v\f";
    const size_t inicio = text.find_first_not_of(kBrancos);
    // Text of nothing but blanks ends here, so the search from the end below always finds a
    // character.
    if (inicio == std::string_view::npos) return {};
    return std::string(text.substr(inicio, text.find_last_not_of(kBrancos) - inicio + 1));
}

namespace {
// A narrower set than kBrancos above: vertical tab and form feed are not skipped, so a number
// after one of them reads as zero.
size_t skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    return i;
}
}  // namespace

int intFromText(std::string_view text) {
    size_t i = skipBlanks(text);
    bool negativo = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
    long long valor = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        valor = valor * 10 + (text[i] - '0');
        // Capping at every step keeps any number of digits from overflowing. The cap is one above
        // INT_MAX so that "-2147483648" still reaches INT_MIN exactly; without the minus sign the
        // same digits are cut to INT_MAX below.
        if (valor > static_cast<long long>(INT_MAX) + 1) valor = static_cast<long long>(INT_MAX) + 1;
    }
    if (negativo) valor = -valor;
    if (valor > INT_MAX) return INT_MAX;
    if (valor < INT_MIN) return INT_MIN;
    return static_cast<int>(valor);
}

float floatFromText(std::string_view text) {
    // Decimal numbers only: a sign, digits, a point, digits, an exponent.
    size_t i = skipBlanks(text);
    const size_t inicio = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" and "."
    // give zero.
    size_t digitos = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digitos;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digitos;
    }
    if (digitos == 0) return 0.0f;
    // The exponent is taken only if a digit follows, so "2e+" reads as 2. The separate index
    // leaves i before the letter otherwise.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    // The copy gives strtof a terminated string holding only what was accepted above; forms it
    // would otherwise take, such as "0x10" or "inf", never reach it whole.
    const std::string numero(text.substr(inicio, i - inicio));
    return std::strtof(numero.c_str(), nullptr);
}

// The first character after blanks, one sign and leading zeros decides, and the rest is ignored:
// "yes", "True", "-5" and "007" are true; "no", "000" and empty text are false.
bool boolFromText(std::string_view text) {
    size_t i = skipBlanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace multiplayer_texto
