// Keyed archives: a graph of values and archivable objects stored as one property list in the
// standard keyed layout that every keyed-archive reader understands:
//   {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID},
//    "$objects": ["$null", ...]}
// Numbers, strings and data are plain entries of "$objects"; arrays, dictionaries, dates and our
// own objects are dictionaries whose "$class" refers to a class description
// {"$classname": ..., "$classes": [...]}. Entries refer to each other by UID; an object met twice
// is stored once and comes back as one object.
//
// Reading never throws: a damaged or unsupported archive gives an error result and a log line.
// Archives are written as binary property lists, like the platform's own archiver does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/storage/archivable.h"
#include "platform/storage/plist_value.h"
#include "platform/storage/result.h"

namespace platform {

// The archive of `root` as a property-list dictionary.
Result<Value> archiveToPropertyList(const Value& root);
// The archive of `root` as binary property-list bytes.
Result<std::string> archiveToBytes(const Value& root);
// Writes the archive of `root` to `path` atomically; false (and a log line) on failure.
bool archiveToFile(const std::filesystem::path& path, const Value& root);

// The root value of an archive. Our own classes come back as objects (Value::asObject);
// arrays, dictionaries, strings, numbers, dates and data come back as plain values.
// `fieldsMissing`, when given, tells whether an object of ours lacked a field it reads, which
// then took its default.
Result<Value> unarchivePropertyList(const Value& archive, bool* fieldsMissing = nullptr);
Result<Value> unarchiveBytes(std::string_view bytes, bool* fieldsMissing = nullptr);
Result<Value> unarchiveFile(const std::filesystem::path& path, bool* fieldsMissing = nullptr);

// An archive read as the stored fields of its objects, for a reader that checks each field on its
// own: `root` is the root value with each object of a class other than the standard collections
// given as a reference (a Uid) to its entry in `objects`, which holds the object's stored fields
// by name (numbers in place, references followed, objects again as references; a field that is
// neither, or whose reference cannot be followed, is left out) and its class's name under
// "$classname". An object met twice is one entry, referred to twice. No class needs to be
// registered. A bad reference costs what it names alone: an element of an array or dictionary
// whose reference cannot be followed is null in its place, the others kept. A file of more than
// `limit` bytes is not read.
struct ArchivedFields {
    Value root;
    std::map<std::uint64_t, Value::Dict> objects;
};
Result<ArchivedFields> unarchiveFileAsFields(const std::filesystem::path& path,
                                             std::size_t limit = static_cast<std::size_t>(-1));
Result<ArchivedFields> unarchiveBytesAsFields(std::string_view bytes);

}  // namespace platform
