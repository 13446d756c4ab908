// Objects of our own that store themselves in keyed archives, field by field under text keys,
// and the encoder/decoder they talk to. A class registers a decoding function under its class
// name; the keyed-archive reader calls it for every archived object of that class.
//
//   class Lap : public platform::Archivable {
//       std::string className() const override { return "Lap"; }
//       void encode(platform::ArchiveEncoder& e) const override { e.encodeDouble("time", time); }
//       double time = 0;
//   };
//   platform::registerArchivableClass("Lap", [](platform::ArchiveDecoder& d) {
//       auto lap = std::make_shared<Lap>();
//       lap->time = d.decodeDouble("time");
//       return lap;
//   });
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/plist_value.h"

namespace platform {

class ArchiveEncoder;
class ArchiveDecoder;

class Archivable {
public:
    virtual ~Archivable() = default;
    // The name the archive records and the reader looks up.
    virtual std::string className() const = 0;
    // The class followed by its ancestors, as the archive's class description lists them.
    virtual std::vector<std::string> classHierarchy() const { return {className(), "NSObject"}; }
    virtual void encode(ArchiveEncoder& encoder) const = 0;
};

namespace archive_detail {
class Writer;
class Reader;
}  // namespace archive_detail

// Handed to Archivable::encode: stores the object's fields. Numbers and booleans are stored in
// the object's own entry; strings, values and objects are stored once in the archive's object
// table and referred to. The same object encoded twice is stored once.
class ArchiveEncoder {
public:
    void encodeInt(std::string_view key, std::int64_t value);
    void encodeDouble(std::string_view key, double value);
    void encodeBool(std::string_view key, bool value);
    void encodeString(std::string_view key, std::string_view value);
    // Any value: a tree of dictionaries, arrays, strings, numbers, dates and data, possibly
    // holding objects. A null value is stored as the archive's null reference.
    void encodeValue(std::string_view key, const Value& value);
    void encodeObject(std::string_view key, const std::shared_ptr<Archivable>& object);

private:
    friend class archive_detail::Writer;
    ArchiveEncoder(archive_detail::Writer& writer, Value::Dict& fields, int depth)
        : writer_(writer), fields_(fields), depth_(depth) {}
    archive_detail::Writer& writer_;
    Value::Dict& fields_;
    int depth_;
};

// Handed to a registered decoding function: reads the object's fields back. A missing key gives
// the default (the archive's reader is told, see unarchivePropertyList). A field of the wrong
// kind gives the default and makes the whole archive fail to read, as does fail().
class ArchiveDecoder {
public:
    std::int64_t decodeInt(std::string_view key, std::int64_t fallback = 0);
    double decodeDouble(std::string_view key, double fallback = 0.0);
    bool decodeBool(std::string_view key, bool fallback = false);
    std::string decodeString(std::string_view key, std::string_view fallback = {});
    Value decodeValue(std::string_view key);
    std::shared_ptr<Archivable> decodeObject(std::string_view key);
    template <class T>
    std::shared_ptr<T> decodeObject(std::string_view key) {
        auto object = decodeObject(key);
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (object && !typed) fail("field \"" + std::string(key) + "\" holds an object of another class");
        return typed;
    }

    // Rejects the archive with a reason.
    void fail(const std::string& reason);
    bool failed() const;
    const std::string& className() const { return className_; }

private:
    friend class archive_detail::Reader;
    ArchiveDecoder(archive_detail::Reader& reader, const Value::Dict& fields, std::string className, int depth)
        : reader_(reader), fields_(fields), className_(std::move(className)), depth_(depth) {}
    const Value* field(std::string_view key) const;
    // The field when it holds a number; nullptr when it is missing, or of another kind (which
    // fails the archive: "..., not <wanted>").
    const Value* numberField(std::string_view key, const char* wanted);
    void failKind(std::string_view key, const Value& value, const char* wanted);
    archive_detail::Reader& reader_;
    const Value::Dict& fields_;
    std::string className_;
    int depth_;
};

// Makes an object from its archived fields; nullptr rejects the archive.
using ArchivableFactory = std::function<std::shared_ptr<Archivable>(ArchiveDecoder&)>;

// Registers (or replaces) the decoding function of `className`. Thread-safe.
void registerArchivableClass(const std::string& className, ArchivableFactory factory);

}  // namespace platform
