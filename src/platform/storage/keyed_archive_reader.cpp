// Reading keyed archives: resolves UID references through the "$objects" table, turns the
// standard collection classes back into Values and hands our own classes to their registered
// decoding functions. Every entry is decoded once, so shared objects stay shared; references
// that loop back, point nowhere or hold the wrong kind reject the archive.
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/property_list.h"

namespace platform {

namespace {

constexpr int kMaxDepth = 512;
// Plain values are copied wherever they are referred to; this bounds what a small archive that
// refers to the same big array many times over can blow up to.
constexpr std::size_t kMaxExpandedValues = 1u << 20;

struct Failure {
    std::string text;
    bool wholeRead = false;  // the archive as a whole cannot be read (too deep, expanding too far)
};

std::mutex& registryMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::unordered_map<std::string, ArchivableFactory>& registry() {
    static auto* r = new std::unordered_map<std::string, ArchivableFactory>();
    return *r;
}

ArchivableFactory factoryFor(const std::string& className) {
    std::lock_guard lock(registryMutex());
    auto it = registry().find(className);
    return it == registry().end() ? ArchivableFactory() : it->second;
}

std::string escapeKey(std::string_view key) {
    std::string out;
    if (!key.empty() && key.front() == '$') out.push_back('$');
    out.append(key);
    return out;
}

// A UID, either a real one (binary archives) or its XML spelling {"CF$UID": n}.
std::optional<std::uint64_t> uidOf(const Value& value) {
    if (value.isUid()) return value.asUid().index;
    if (value.isDict() && value.size() == 1 && value["CF$UID"].isInteger() && value["CF$UID"].asInteger() >= 0)
        return static_cast<std::uint64_t>(value["CF$UID"].asInteger());
    return std::nullopt;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// The classes the reader turns into plain values.
bool isStandardClass(const std::string& name) {
    return isOneOf(name, {"NSArray", "NSMutableArray", "NSDictionary", "NSMutableDictionary", "NSDate", "NSData",
                          "NSMutableData", "NSString", "NSMutableString"});
}

}  // namespace

namespace archive_detail {

class Reader {
public:
    // `fields`, when given, takes the objects of our own classes as their stored fields (see
    // unarchiveFileAsFields), and the values read refer to them by UID.
    explicit Reader(const Value::Array& objects, std::map<std::uint64_t, Value::Dict>* fields = nullptr)
        : objects_(objects), memo_(objects.size()), open_(objects.size()), fields_(fields) {}

    // The value a reference field refers to.
    Value resolve(const Value& reference, int depth) {
        auto uid = uidOf(reference);
        if (!uid) throw Failure{std::string("expected a reference, found a value of kind ") + reference.kindName()};
        return resolve(*uid, depth);
    }

    Value resolve(std::uint64_t index, int depth) {
        if (index == 0) return Value();  // the null entry
        if (index >= objects_.size()) throw Failure{"reference " + std::to_string(index) + " points past the table"};
        if (depth > kMaxDepth) throw Failure{"nested too deeply", true};
        if (failed_.count(index) != 0) throw Failure{"entry " + std::to_string(index) + " cannot be read"};
        if (!memo_[index]) {
            // An object read as its fields may be referred to while it is read: by its UID.
            if (open_[index] && fields_ && isObjectOfOurs(index)) return Value(Uid{index});
            if (open_[index]) throw Failure{"entry " + std::to_string(index) + " refers back to itself"};
            open_[index] = true;
            Value value;
            try {
                value = decodeEntry(index, depth);
            } catch (const Failure& f) {
                open_[index] = false;  // a reader that goes on past the failure may meet the entry again
                // An entry that cannot be read is not read again wherever else it is referred to.
                if (!f.wholeRead) failed_.insert(index);
                throw;
            }
            open_[index] = false;
            std::size_t size = countOf(value);
            memo_[index] = Memo{std::move(value), size};
        }
        expanded_ += memo_[index]->size;
        if (expanded_ > kMaxExpandedValues) throw Failure{"archive expands too far", true};
        return memo_[index]->value;
    }

    void fail(const std::string& reason) {
        if (error_.empty()) error_ = reason;
    }
    const std::string& error() const { return error_; }

    // An object asked for a field its entry lacks.
    void noteMissingField() { fieldsMissing_ = true; }
    bool fieldsMissing() const { return fieldsMissing_; }

private:
    struct Memo {
        Value value;
        std::size_t size = 1;
    };

    static std::size_t countOf(const Value& value) {
        std::size_t n = 1;
        for (const auto& item : value.asArray()) n += countOf(item);
        for (const auto& [key, item] : value.asDict()) n += countOf(item);
        return n;
    }

    Value decodeEntry(std::uint64_t index, int depth) {
        const Value& entry = objects_[index];
        switch (entry.kind()) {
            case Value::Kind::String:
            case Value::Kind::Integer:
            case Value::Kind::Real:
            case Value::Kind::Bool:
            case Value::Kind::Data:
            case Value::Kind::Date: return entry;
            case Value::Kind::Dict: break;
            default:
                throw Failure{"entry " + std::to_string(index) + " is of kind " + entry.kindName() +
                              ", not an archived object"};
        }
        std::string name = classNameOf(entry, index);
        if (isOneOf(name, {"NSArray", "NSMutableArray"})) return Value(references(entry, "NS.objects", depth));
        if (isOneOf(name, {"NSDictionary", "NSMutableDictionary"})) {
            Value::Array keys = references(entry, "NS.keys", depth);
            Value::Array items = references(entry, "NS.objects", depth);
            if (keys.size() != items.size()) throw Failure{"dictionary with unequal key and value counts"};
            Value::Dict dict;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (!keys[i].isString()) {
                    // Read as fields, a key that cannot be read costs its own entry.
                    if (fields_) continue;
                    throw Failure{"dictionary key that is not a string"};
                }
                dict.insert_or_assign(keys[i].asString(), std::move(items[i]));
            }
            return Value(std::move(dict));
        }
        if (name == "NSDate") {
            const Value& time = entry["NS.time"];
            if (!time.isReal() && !time.isInteger()) throw Failure{"date without a time"};
            return Value::date(time.asReal());
        }
        if (isOneOf(name, {"NSData", "NSMutableData"}))
            return inlineOrReference(entry["NS.data"], Value::Kind::Data, depth);
        if (isOneOf(name, {"NSString", "NSMutableString"}))
            return inlineOrReference(entry["NS.string"], Value::Kind::String, depth);
        if (fields_) {
            (*fields_)[index] = fieldsOf(entry, name, depth);
            return Value(Uid{index});
        }
        return decodeObject(entry, name, depth);
    }

    bool isObjectOfOurs(std::uint64_t index) {
        const Value& entry = objects_[index];
        if (!entry.isDict()) return false;
        try {
            return !isStandardClass(classNameOf(entry, index));
        } catch (const Failure&) {
            return false;
        }
    }

    // An object's stored fields by name, and its class's name under "$classname". A field holds a
    // number in place or refers to its value; one that does neither, or whose reference cannot be
    // followed, is left out, as a field the object's own reader could not read.
    Value::Dict fieldsOf(const Value& entry, const std::string& name, int depth) {
        Value::Dict fields;
        for (const auto& [key, stored] : entry.asDict()) {
            if (key.rfind('$', 0) == 0 && key.rfind("$$", 0) != 0) continue;  // "$class"
            const std::string field = key.rfind("$$", 0) == 0 ? key.substr(1) : key;
            if (stored.isNumber()) {
                fields.insert_or_assign(field, stored);
                continue;
            }
            const std::optional<std::uint64_t> uid = uidOf(stored);
            if (!uid) continue;
            try {
                fields.insert_or_assign(field, resolve(*uid, depth + 1));
            } catch (const Failure&) {
            }
        }
        fields.insert_or_assign("$classname", Value(name));
        return fields;
    }

    std::string classNameOf(const Value& entry, std::uint64_t index) {
        auto classUid = uidOf(entry["$class"]);
        if (!classUid) throw Failure{"entry " + std::to_string(index) + " has no class"};
        if (*classUid == 0 || *classUid >= objects_.size()) throw Failure{"class reference points nowhere"};
        const Value& description = objects_[*classUid];
        if (!description["$classname"].isString()) throw Failure{"class description without a name"};
        return description["$classname"].asString();
    }

    Value::Array references(const Value& entry, const char* key, int depth) {
        const Value& list = entry[key];
        if (!list.isArray()) throw Failure{std::string("collection without ") + key};
        Value::Array out;
        out.reserve(list.size());
        for (const auto& reference : list.asArray()) out.push_back(element(reference, depth + 1));
        return out;
    }

    // An element of a collection. Read as fields, one whose reference cannot be followed (past the
    // table, back to itself, to something of no kind an archive holds) costs that element alone: it
    // is null in its place, and the collection keeps the others where they were. (Too deep a
    // nesting, or an archive that expands too far, still fails the whole read.)
    Value element(const Value& reference, int depth) {
        if (!fields_) return resolve(reference, depth);
        try {
            return resolve(reference, depth);
        } catch (const Failure& f) {
            if (f.wholeRead) throw;
            return Value();
        }
    }

    Value inlineOrReference(const Value& field, Value::Kind kind, int depth) {
        Value value = field.kind() == kind ? field : resolve(field, depth + 1);
        if (value.kind() != kind) throw Failure{"field of the wrong kind"};
        return value;
    }

    Value decodeObject(const Value& entry, const std::string& name, int depth) {
        ArchivableFactory factory = factoryFor(name);
        if (!factory) throw Failure{"unknown class " + name};
        ArchiveDecoder decoder(*this, entry.asDict(), name, depth + 1);
        std::shared_ptr<Archivable> object;
        try {
            object = factory(decoder);
        } catch (const std::exception& e) {
            throw Failure{"decoding " + name + " failed: " + e.what()};
        } catch (...) {
            throw Failure{"decoding " + name + " failed"};
        }
        if (!error_.empty()) throw Failure{error_};
        if (!object) throw Failure{"decoding " + name + " gave no object"};
        return Value(std::move(object));
    }

    const Value::Array& objects_;
    std::vector<std::optional<Memo>> memo_;
    std::vector<bool> open_;
    std::set<std::uint64_t> failed_;
    std::size_t expanded_ = 0;
    std::string error_;
    bool fieldsMissing_ = false;
    std::map<std::uint64_t, Value::Dict>* fields_;
};

}  // namespace archive_detail

// ---- ArchiveDecoder -------------------------------------------------------------------------

const Value* ArchiveDecoder::field(std::string_view key) const {
    auto it = fields_.find(escapeKey(key));
    if (it != fields_.end()) return &it->second;
    reader_.noteMissingField();
    return nullptr;
}

const Value* ArchiveDecoder::numberField(std::string_view key, const char* wanted) {
    const Value* v = field(key);
    if (v && !v->isNumber()) {
        failKind(key, *v, wanted);
        return nullptr;
    }
    return v;
}

void ArchiveDecoder::failKind(std::string_view key, const Value& value, const char* wanted) {
    fail(className_ + " field \"" + std::string(key) + "\" is of kind " + value.kindName() + ", not " + wanted);
}

std::int64_t ArchiveDecoder::decodeInt(std::string_view key, std::int64_t fallback) {
    const Value* v = numberField(key, "a number");
    return v ? v->asInteger() : fallback;
}

double ArchiveDecoder::decodeDouble(std::string_view key, double fallback) {
    const Value* v = numberField(key, "a number");
    return v ? v->asReal() : fallback;
}

bool ArchiveDecoder::decodeBool(std::string_view key, bool fallback) {
    const Value* v = numberField(key, "a boolean");
    return v ? v->asBool() : fallback;
}

std::string ArchiveDecoder::decodeString(std::string_view key, std::string_view fallback) {
    if (!field(key)) return std::string(fallback);
    Value v = decodeValue(key);
    if (v.isNull()) return std::string(fallback);
    if (!v.isString()) {
        failKind(key, v, "a string");
        return std::string(fallback);
    }
    return v.asString();
}

Value ArchiveDecoder::decodeValue(std::string_view key) {
    const Value* v = field(key);
    if (!v || failed()) return Value();
    // Numbers stored in place are handed back as they are.
    if (v->isNumber()) return *v;
    try {
        return reader_.resolve(*v, depth_);
    } catch (const Failure& f) {
        fail(f.text);
        return Value();
    }
}

std::shared_ptr<Archivable> ArchiveDecoder::decodeObject(std::string_view key) {
    Value v = decodeValue(key);
    if (!v.isNull() && !v.isObject()) {
        failKind(key, v, "an object");
        return nullptr;
    }
    return v.asObject();
}

void ArchiveDecoder::fail(const std::string& reason) { reader_.fail(reason); }

bool ArchiveDecoder::failed() const { return !reader_.error().empty(); }

// ---- Registry and entry points --------------------------------------------------------------

void registerArchivableClass(const std::string& className, ArchivableFactory factory) {
    std::lock_guard lock(registryMutex());
    registry().insert_or_assign(className, std::move(factory));
}

namespace {
Result<Value> unarchive(const Value& archive, std::map<std::uint64_t, Value::Dict>* fields, bool* fieldsMissing) {
    auto fail = [](const std::string& why) {
        logf("keyed archive not read: %s", why.c_str());
        return Result<Value>::failure(why);
    };
    if (!archive.isDict())
        return fail(std::string("the archive is of kind ") + archive.kindName() + ", not a dictionary");
    if (archive.contains("$archiver") && archive["$archiver"].asString() != "NSKeyedArchiver")
        return fail("unknown archiver \"" + archive["$archiver"].asString() + "\"");
    const Value& objects = archive["$objects"];
    if (!objects.isArray() || objects.size() == 0) return fail("no object table");
    const Value& top = archive["$top"];
    if (!top.isDict()) return fail("no $top");
    if (!top.contains("root")) return fail("no root in $top");
    archive_detail::Reader reader(objects.asArray(), fields);
    try {
        Value root = reader.resolve(top["root"], 0);
        if (fieldsMissing) *fieldsMissing = reader.fieldsMissing();
        return root;
    } catch (const Failure& f) {
        return fail(f.text);
    }
}

}  // namespace

Result<Value> unarchivePropertyList(const Value& archive, bool* fieldsMissing) {
    return unarchive(archive, nullptr, fieldsMissing);
}

Result<ArchivedFields> unarchiveFileAsFields(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = readWholeFile(path, nullptr, limit);
    if (!bytes) return Result<ArchivedFields>::failure("cannot read " + path.string());
    return unarchiveBytesAsFields(*bytes);
}

Result<ArchivedFields> unarchiveBytesAsFields(std::string_view bytes) {
    auto plist = readPropertyList(bytes);
    if (!plist) return Result<ArchivedFields>::failure(plist.error());
    ArchivedFields read;
    auto root = unarchive(*plist, &read.objects, nullptr);
    if (!root) return Result<ArchivedFields>::failure(root.error());
    read.root = std::move(*root);
    return read;
}

Result<Value> unarchiveBytes(std::string_view bytes, bool* fieldsMissing) {
    auto plist = readPropertyList(bytes);  // logs when the bytes are no property list
    if (!plist) return plist;
    return unarchivePropertyList(*plist, fieldsMissing);
}

Result<Value> unarchiveFile(const std::filesystem::path& path, bool* fieldsMissing) {
    auto bytes = readWholeFile(path);
    if (!bytes) {
        logf("keyed archive %s cannot be read", path.c_str());
        return Result<Value>::failure("cannot read " + path.string());
    }
    auto result = unarchiveBytes(*bytes, fieldsMissing);
    if (!result) logf("keyed archive %s is damaged", path.c_str());
    return result;
}

}  // namespace platform
