// Property lists: reading XML and binary property lists (told apart by their first bytes) into
// Values, and writing Values as XML or binary, through libplist. Damaged input gives an error
// result and one log line; it never throws. Files are written whole and atomically.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/storage/plist_value.h"
#include "platform/storage/result.h"

namespace platform {

enum class PlistFormat { Xml, Binary };

// Parses a property list of either format. A dictionary written as {"CF$UID": n} stays a
// dictionary here; keyed-archive reading takes it for a UID. In XML, an <integer> or <real> whose
// text is not a number as the format writes one ("0x3", "+3", " 3 ", "25,5") comes back as a
// string of that text: it is no number. A file of more than `limit` bytes is not read.
Result<Value> readPropertyList(std::string_view bytes);
Result<Value> readPropertyListFile(const std::filesystem::path& path,
                                   std::size_t limit = static_cast<std::size_t>(-1));

// Serialises `value`. Fails for values no property list can hold (null, archivable objects).
// XML keeps dates to the whole second, as XML property lists do; binary keeps them to the
// microsecond.
Result<std::string> writePropertyList(const Value& value, PlistFormat format = PlistFormat::Xml);
// Writes the file atomically; false (and a log line) when it could not be written.
bool writePropertyListFile(const std::filesystem::path& path, const Value& value,
                           PlistFormat format = PlistFormat::Xml);

}  // namespace platform
