// Property-list reading and writing on top of libplist: conversion between libplist's node
// trees and Values, with a nesting limit so hostile input cannot exhaust the stack.
#include "platform/storage/property_list.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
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
    }
    else
        plist_from_xml(bytes.data(), length, &root);
    if (!root) return fail("not a valid property list");
    Node guard(root);
    try {
        return toValue(root, 0);
    } catch (const Failure& f) {
        return fail(f.text);
    }
}

Result<Value> readPropertyListFile(const std::filesystem::path& path) {
    auto bytes = readWholeFile(path);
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
