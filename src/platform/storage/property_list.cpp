// Property-list reading and writing on top of libplist: conversion between libplist's node
// trees and Values, with a nesting limit so hostile input cannot exhaust the stack.
#include "platform/storage/property_list.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"

namespace platform {

namespace {

constexpr int kMaxDepth = 512;
// libplist takes lengths as 32-bit numbers.
constexpr std::size_t kMaxInput = std::numeric_limits<std::uint32_t>::max();

struct NodeFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeFree>;

struct Failure {
    std::string text;
};

// libplist keeps dates as whole seconds plus microseconds; negative times come back with the
// seconds truncated toward zero and the microseconds without their sign.
double dateFromNode(plist_t node) {
    int32_t sec = 0, usec = 0;
    plist_get_date_val(node, &sec, &usec);
    double fraction = std::abs(usec) / 1e6;
    return sec < 0 ? sec - fraction : sec + fraction;
}

plist_t dateNode(double seconds) {
    if (!std::isfinite(seconds) || seconds > 2.1e9 || seconds < -2.1e9) throw Failure{"date out of range"};
    double whole = std::floor(seconds);
    auto usec = static_cast<int32_t>(std::lround((seconds - whole) * 1e6));
    auto sec = static_cast<int32_t>(whole);
    if (usec >= 1000000) {
        sec += 1;
        usec -= 1000000;
    }
    return plist_new_date(sec, usec);
}

// Reads an n-byte big-endian number at `at`; false when it runs past the end.
bool bigEndian(std::string_view b, std::uint64_t at, unsigned n, std::uint64_t& out) {
    if (n == 0 || n > 8 || at > b.size() || b.size() - at < n) return false;
    out = 0;
    for (unsigned i = 0; i < n; ++i) out = (out << 8) | static_cast<unsigned char>(b[at + i]);
    return true;
}

// Whether a binary list has a dictionary key with a NUL character in it. libplist stores such a
// key but then stops the whole program when it is read back (it expects C strings), so such a
// list is refused before libplist sees it. Anything this walk cannot follow is left for
// libplist to judge.
bool binaryKeyHoldsNul(std::string_view b) {
    std::uint64_t offsetSize = 0, refSize = 0, count = 0, table = 0;
    if (b.size() < 40 || !bigEndian(b, b.size() - 26, 1, offsetSize) || !bigEndian(b, b.size() - 25, 1, refSize) ||
        !bigEndian(b, b.size() - 24, 8, count) || !bigEndian(b, b.size() - 8, 8, table) ||
        count > b.size() || table > b.size() || offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8)
        return false;
    // An object's marker and length (the low nibble, or an integer object after it when 0xF).
    auto header = [&](std::uint64_t at, unsigned& kind, std::uint64_t& length, std::uint64_t& start) {
        if (at >= b.size()) return false;
        const auto marker = static_cast<unsigned char>(b[at]);
        kind = marker >> 4;
        length = marker & 0xF;
        start = at + 1;
        if (length != 0xF) return true;
        if (start >= b.size() || (static_cast<unsigned char>(b[start]) >> 4) != 0x1) return false;
        const unsigned n = 1u << (b[start] & 0x3);
        start += 1 + n;
        return bigEndian(b, start - n, n, length);
    };
    auto objectAt = [&](std::uint64_t index, std::uint64_t& at) {
        return index < count && bigEndian(b, table + index * offsetSize, static_cast<unsigned>(offsetSize), at);
    };
    std::vector<bool> keyChecked(count);  // each key is read once, however many dictionaries name it
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t at = 0, entries = 0, refs = 0;
        unsigned kind = 0;
        if (!objectAt(i, at) || !header(at, kind, entries, refs) || kind != 0xD) continue;
        for (std::uint64_t k = 0; k < entries && refs + (k + 1) * refSize <= b.size(); ++k) {
            std::uint64_t keyIndex = 0, keyAt = 0, length = 0, text = 0;
            unsigned keyKind = 0;
            if (!bigEndian(b, refs + k * refSize, static_cast<unsigned>(refSize), keyIndex) || !objectAt(keyIndex, keyAt) ||
                keyChecked[keyIndex] || !header(keyAt, keyKind, length, text))
                continue;
            keyChecked[keyIndex] = true;
            const std::uint64_t unit = keyKind == 0x5 ? 1 : keyKind == 0x6 ? 2 : 0;
            if (unit == 0 || text > b.size() || length > (b.size() - text) / unit) continue;
            for (std::uint64_t c = 0; c < length; ++c) {
                if (b[text + c * unit] == 0 && (unit == 1 || b[text + c * unit + 1] == 0)) return true;
            }
        }
    }
    return false;
}

// Whether `text` is a number as the format writes one: an integer as an optional minus and
// decimal digits; a real as that with an optional fraction and exponent, or one of the spellings
// of not-a-number and the infinities. Anything else ("0x3", "+3", " 3 ", "25,5", "1_0") is no
// number, whatever a lenient reader makes of it.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
size_t digitsAt(std::string_view t, size_t& i) {
    const size_t from = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    return i - from;
}
bool isNumberText(std::string_view t, bool real) {
    if (real && (t == "nan" || t == "inf" || t == "-inf" || t == "infinity" || t == "+infinity" || t == "-infinity"))
        return true;
    size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    if (digitsAt(t, i) == 0) return false;
    if (!real) return i == t.size();
    if (i < t.size() && t[i] == '.' && (++i, digitsAt(t, i) == 0)) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digitsAt(t, i) == 0) return false;
    }
    return i == t.size();
}

// An XML list whose <integer> and <real> elements each hold a number as the format writes it
// (isNumberText): the element of one that does not is read as a <string> of what it holds, so
// that its entry is of another kind, not a number a lenient parser made of it. Comments, CDATA
// sections and declarations are passed over. Nothing when every number is well written.
std::optional<std::string> numbersAsWritten(std::string_view xml) {
    std::string out;
    size_t copied = 0, at = 0;
    auto skipTo = [&](size_t from, std::string_view end) {
        const size_t found = xml.find(end, from);
        return found == std::string_view::npos ? xml.size() : found + end.size();
    };
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        if (rest.substr(0, 4) == "<!--") { at = skipTo(at + 4, "-->"); continue; }
        if (rest.substr(0, 9) == "<![CDATA[") { at = skipTo(at + 9, "]]>"); continue; }
        if (rest.substr(0, 2) == "<?") { at = skipTo(at + 2, "?>"); continue; }
        if (rest.substr(0, 2) == "<!") { at = skipTo(at + 2, ">"); continue; }
        std::string_view name;
        for (std::string_view n : {"integer", "real"})
            if (rest.substr(1, n.size()) == n && rest.size() > n.size() + 1) {
                const char after = rest[n.size() + 1];
                if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n') name = n;
            }
        const size_t tagEnd = xml.find('>', at);
        if (name.empty() || tagEnd == std::string_view::npos) {
            ++at;
            continue;
        }
        // <name>text</name> with nothing else between; anything else (attributes, an empty
        // element, a comment inside, spaces in the end tag) is not as the format writes it.
        const bool plainStart = tagEnd == at + name.size() + 1;
        const bool empty = xml[tagEnd - 1] == '/';
        const size_t textEnd = empty ? tagEnd + 1 : xml.find('<', tagEnd + 1);
        const std::string endTag = "</" + std::string(name) + ">";
        const bool plainEnd = !empty && textEnd != std::string_view::npos && xml.substr(textEnd, endTag.size()) == endTag;
        if (plainStart && plainEnd && isNumberText(xml.substr(tagEnd + 1, textEnd - tagEnd - 1), name == "real")) {
            at = textEnd + endTag.size();
            continue;
        }
        out.append(xml.substr(copied, at - copied));
        if (empty) {
            out.append("<string/>");
            at = copied = tagEnd + 1;
            continue;
        }
        out.append("<string>");
        // Its end tag, where it is (a parser finds none else, and refuses the list as it would).
        size_t close = xml.find("</" + std::string(name), tagEnd + 1);
        const size_t closeEnd = close == std::string_view::npos ? close : xml.find('>', close);
        if (closeEnd == std::string_view::npos) {
            at = copied = tagEnd + 1;
            continue;
        }
        out.append(xml.substr(tagEnd + 1, close - tagEnd - 1));
        out.append("</string>");
        at = copied = closeEnd + 1;
    }
    if (copied == 0) return std::nullopt;
    out.append(xml.substr(copied));
    return out;
}

Value toValue(plist_t node, int depth) {
    if (depth > kMaxDepth) throw Failure{"nested too deeply"};
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            // Stored integers are signed 64-bit; libplist hands them over as unsigned.
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<std::int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            return Value(std::string(s ? s : "", s ? length : 0));
        }
        case PLIST_DATE: return Value::date(dateFromNode(node));
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return Value::data(Bytes(bytes ? bytes : "", bytes ? length : 0));
        }
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(Uid{u});
        }
        case PLIST_ARRAY: {
            Value::Array items;
            uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) items.push_back(toValue(plist_array_get_item(node, i), depth + 1));
            return Value(std::move(items));
        }
        case PLIST_DICT: {
            Value::Dict entries;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            std::unique_ptr<void, decltype(&std::free)> iterGuard(it, &std::free);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!key) break;
                std::unique_ptr<char, decltype(&std::free)> keyGuard(key, &std::free);
                if (!item) throw Failure{"dictionary entry without a value"};
                entries.insert_or_assign(std::string(key), toValue(item, depth + 1));
            }
            return Value(std::move(entries));
        }
        default: throw Failure{"unknown node type"};
    }
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        unsigned min = 0, code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (i + more >= text.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            code = (code << 6) | (n & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// `utf8Only`: the binary form keeps text as ASCII or UTF-16, so bytes that are not UTF-8 text would
// come back changed there: such a string is refused rather than mangled.
Node toNode(const Value& value, int depth, bool utf8Only) {
    if (depth > kMaxDepth) throw Failure{"nested too deeply"};
    switch (value.kind()) {
        case Value::Kind::Bool: return Node(plist_new_bool(value.asBool() ? 1 : 0));
        case Value::Kind::Integer: return Node(plist_new_uint(static_cast<uint64_t>(value.asInteger())));
        case Value::Kind::Real: return Node(plist_new_real(value.asReal()));
        case Value::Kind::String: {
            // libplist takes C strings; an embedded NUL would silently cut the text short.
            if (value.asString().find('\0') != std::string::npos) throw Failure{"string holds a NUL character"};
            if (utf8Only && !isUtf8(value.asString())) throw Failure{"string is not UTF-8 text"};
            return Node(plist_new_string(value.asString().c_str()));
        }
        case Value::Kind::Date: return Node(dateNode(value.asDate()));
        case Value::Kind::Data: return Node(plist_new_data(value.asData().data(), value.asData().size()));
        case Value::Kind::Uid: return Node(plist_new_uid(value.asUid().index));
        case Value::Kind::Array: {
            Node array(plist_new_array());
            for (const auto& item : value.asArray())
                plist_array_append_item(array.get(), toNode(item, depth + 1, utf8Only).release());
            return array;
        }
        case Value::Kind::Dict: {
            Node dict(plist_new_dict());
            for (const auto& [key, item] : value.asDict()) {
                if (key.find('\0') != std::string::npos) throw Failure{"key holds a NUL character"};
                if (utf8Only && !isUtf8(key)) throw Failure{"key is not UTF-8 text"};
                plist_dict_set_item(dict.get(), key.c_str(), toNode(item, depth + 1, utf8Only).release());
            }
            return dict;
        }
        case Value::Kind::Null: throw Failure{"a null value cannot be stored in a property list"};
        case Value::Kind::Object: throw Failure{"an archivable object needs a keyed archive"};
    }
    throw Failure{"unknown value kind"};
}

}  // namespace

Result<Value> readPropertyList(std::string_view bytes) {
    auto fail = [](const std::string& why) {
        logf("property list not read: %s", why.c_str());
        return Result<Value>::failure(why);
    };
    if (bytes.empty()) return fail("empty input");
    if (bytes.size() > kMaxInput) return fail("input too large");
    plist_t root = nullptr;
    auto length = static_cast<uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length)) {
        if (binaryKeyHoldsNul(bytes)) return fail("a dictionary key holds a NUL character");
        plist_from_bin(bytes.data(), length, &root);
    } else if (const std::optional<std::string> written = numbersAsWritten(bytes)) {
        logf("property list: numbers not written as numbers are read as text");
        if (written->size() > kMaxInput) return fail("input too large");
        plist_from_xml(written->data(), static_cast<uint32_t>(written->size()), &root);
    } else {
        plist_from_xml(bytes.data(), length, &root);
    }
    if (!root) return fail("not a valid property list");
    Node guard(root);
    try {
        return toValue(root, 0);
    } catch (const Failure& f) {
        return fail(f.text);
    }
}

Result<Value> readPropertyListFile(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = readWholeFile(path, nullptr, limit);
    if (!bytes) {
        logf("property list %s cannot be read", path.c_str());
        return Result<Value>::failure("cannot read " + path.string());
    }
    auto result = readPropertyList(*bytes);
    if (!result) logf("property list %s is damaged", path.c_str());
    return result;
}

Result<std::string> writePropertyList(const Value& value, PlistFormat format) {
    Node root;
    try {
        root = toNode(value, 0, format == PlistFormat::Binary);
    } catch (const Failure& f) {
        logf("property list not written: %s", f.text.c_str());
        return Result<std::string>::failure(f.text);
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::Binary)
        plist_to_bin(root.get(), &out, &length);
    else
        plist_to_xml(root.get(), &out, &length);
    if (!out) {
        logf("property list not written: serialisation failed");
        return Result<std::string>::failure("serialisation failed");
    }
    std::string bytes(out, length);
    if (format == PlistFormat::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return bytes;
}

bool writePropertyListFile(const std::filesystem::path& path, const Value& value, PlistFormat format) {
    auto bytes = writePropertyList(value, format);
    if (!bytes) {
        logf("property list %s not written", path.c_str());
        return false;
    }
    return writeFileAtomically(path, *bytes);
}

}  // namespace platform
