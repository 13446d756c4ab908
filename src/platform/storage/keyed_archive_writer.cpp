// Writing keyed archives: walks a Value graph, fills the "$objects" table (each object's slot is
// taken before its members, so the root is entry 1) and wraps it in the archive dictionary.
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/property_list.h"

namespace platform {

namespace {

// The root is at depth 0 and each array, dictionary or object adds one level, so a value at depth
// 512 is still written and one at 513 is refused. The reader counts levels the same way against
// the same bound; raising this one alone would produce archives that cannot be read back.
constexpr int kMaxArchiveDepth = 512;

// Thrown from anywhere in the walk and turned into an error result by archiveToPropertyList. It
// has no base class, so a handler for std::exception inside an object's encode does not catch it.
struct ArchiveFailure {
    std::string text;
};

// Keys beginning with '$' would clash with the archive's own keys; they get a second '$'.
std::string escapeKey(std::string_view key) {
    // A field named "$class" is stored as "$$class", so the class reference that objectReference
    // adds last cannot overwrite it; "name" stays as it is. The empty check must come first, since
    // front() needs at least one character.
    std::string out;
    if (!key.empty() && key.front() == '$') out.push_back('$');
    out.append(key);
    return out;
}

}  // namespace

namespace archive_detail {

// Builds the table of one archive. The UIDs kept in its maps are positions in its own table, so a
// Writer serves a single archive.
class Writer {
public:
    // A UID is an index into this table. It only grows while the archive is built, so UIDs handed
    // out stay valid, and UID 0 always means null. The array ["a", "a"] gives four entries:
    // "$null", the array at 1, "a" at 2, referred to twice, and the array's class description at
    // 3.
    Value::Array objects{Value("$null")};

    Uid reference(const Value& value, int depth) {
        if (depth > kMaxArchiveDepth) throw ArchiveFailure{"nested too deeply"};
        switch (value.kind()) {
            case Value::Kind::Null: return Uid{0};
            case Value::Kind::Bool:
            case Value::Kind::Integer:
            case Value::Kind::Real:
            // These are not pooled as strings are: [7, 7] stores two entries for 7.
            case Value::Kind::Data: return add(value);
            case Value::Kind::String: {
                // One lookup both finds the string and claims its place with a 0, which is
                // replaced by the real index at once. Dictionary keys come through here too, so a
                // key repeated in many dictionaries is stored once.
                auto [it, inserted] = strings_.try_emplace(value.asString(), 0);
                if (inserted) it->second = add(value).index;
                return Uid{it->second};
            }
            case Value::Kind::Date: {
                Uid slot = reserve();
                Value::Dict entry{{"NS.time", Value(value.asDate())},
                                  {"$class", classReference({"NSDate", "NSObject"})}};
                objects[slot.index] = Value(std::move(entry));
                return slot;
            }
            case Value::Kind::Array: {
                // The slot is kept as an index, not as a pointer to the entry, because adding the
                // items can reallocate the table.
                Uid slot = reserve();
                Value::Array items;
                items.reserve(value.size());
                for (const auto& item : value.asArray()) items.emplace_back(reference(item, depth + 1));
                Value::Dict entry{{"NS.objects", Value(std::move(items))},
                                  {"$class", classReference({"NSArray", "NSObject"})}};
                objects[slot.index] = Value(std::move(entry));
                return slot;
            }
            case Value::Kind::Dict: {
                Uid slot = reserve();
                Value::Array keys, items;
                keys.reserve(value.size());
                items.reserve(value.size());
                for (const auto& [key, item] : value.asDict()) {
                    // Key and item are added in the same step, since the reader pairs the two
                    // lists by position and refuses lists of unequal length.
                    keys.emplace_back(reference(Value(key), depth + 1));
                    items.emplace_back(reference(item, depth + 1));
                }
                Value::Dict entry{{"NS.keys", Value(std::move(keys))},
                                  {"NS.objects", Value(std::move(items))},
                                  {"$class", classReference({"NSDictionary", "NSObject"})}};
                objects[slot.index] = Value(std::move(entry));
                return slot;
            }
            case Value::Kind::Object: return objectReference(value.asObject(), depth);
            // Its index belongs to some other table and would name an unrelated entry in this one.
            case Value::Kind::Uid: throw ArchiveFailure{"a bare UID cannot be archived"};
        }
        throw ArchiveFailure{"unknown value kind"};
    }

private:
    Uid add(Value value) {
        objects.push_back(std::move(value));
        return Uid{objects.size() - 1};
    }
    // Holds a place with a null value; the caller must fill the slot once the members are written.
    Uid reserve() { return add(Value()); }

    // Descriptions are shared by the whole list of names, so two classes with the same name but
    // different parents get one each. The list must not be empty, as its first name becomes
    // "$classname".
    Uid classReference(const std::vector<std::string>& hierarchy) {
        auto [it, inserted] = classes_.try_emplace(hierarchy, 0);
        if (inserted) {
            Value::Array names(hierarchy.begin(), hierarchy.end());
            it->second = add(Value(Value::Dict{{"$classname", Value(hierarchy.front())},
                                               {"$classes", Value(std::move(names))}}))
                             .index;
        }
        return Uid{it->second};
    }

    // An object still being encoded is refused, because decoding it into an object would need it
    // before it is finished. One already encoded gives its first UID again, which is how shared
    // objects stay shared. The pointer is never null here, since a Value made from a null pointer
    // is a null value.
    Uid objectReference(const std::shared_ptr<Archivable>& object, int depth) {
        if (open_.count(object)) throw ArchiveFailure{"object " + object->className() + " refers back to itself"};
        if (auto it = done_.find(object); it != done_.end()) return Uid{it->second};
        auto hierarchy = object->classHierarchy();
        if (hierarchy.empty() || hierarchy.front().empty()) throw ArchiveFailure{"object without a class name"};
        Uid slot = reserve();
        open_.insert(object);
        Value::Dict fields;
        // Members count as one level deeper, so a long chain of objects meets the depth limit
        // instead of exhausting the stack.
        ArchiveEncoder encoder(*this, fields, depth + 1);
        object->encode(encoder);
        fields.insert_or_assign("$class", Value(classReference(hierarchy)));
        objects[slot.index] = Value(std::move(fields));
        open_.erase(object);
        done_.emplace(object, slot.index);
        return slot;
    }

    // Objects are held while the archive is built so that no address is reused meanwhile.
    std::unordered_map<std::shared_ptr<Archivable>, std::uint64_t> done_;
    // The objects on the path from the root to the one being encoded; an object moves to done_
    // when its entry is complete.
    std::unordered_set<std::shared_ptr<Archivable>> open_;
    std::unordered_map<std::string, std::uint64_t> strings_;
    std::map<std::vector<std::string>, std::uint64_t> classes_;
};

}  // namespace archive_detail

// Numbers and booleans are stored in the object's own entry, not in the table. The decoder's
// number functions expect them there and refuse a reference, so a field written with encodeValue
// must not be read with decodeInt.
void ArchiveEncoder::encodeInt(std::string_view key, std::int64_t value) {
    fields_.insert_or_assign(escapeKey(key), Value(value));
}

void ArchiveEncoder::encodeDouble(std::string_view key, double value) {
    fields_.insert_or_assign(escapeKey(key), Value(value));
}

void ArchiveEncoder::encodeBool(std::string_view key, bool value) {
    fields_.insert_or_assign(escapeKey(key), Value(value));
}

void ArchiveEncoder::encodeString(std::string_view key, std::string_view value) {
    fields_.insert_or_assign(escapeKey(key), Value(writer_.reference(Value(value), depth_)));
}

// No level is added here: depth_ is already one below the object being encoded.
void ArchiveEncoder::encodeValue(std::string_view key, const Value& value) {
    fields_.insert_or_assign(escapeKey(key), Value(writer_.reference(value, depth_)));
}

// A null pointer is stored as a reference to entry 0 and comes back from decodeObject as null.
void ArchiveEncoder::encodeObject(std::string_view key, const std::shared_ptr<Archivable>& object) {
    encodeValue(key, Value(object));
}

Result<Value> archiveToPropertyList(const Value& root) {
    archive_detail::Writer writer;
    Uid top;
    try {
        // Gives UID 1 unless the root is null, which gives UID 0. The table is complete only after
        // this call, so it can then be moved out.
        top = writer.reference(root, 0);
    } catch (const ArchiveFailure& f) {
        logf("keyed archive not written: %s", f.text.c_str());
        return Result<Value>::failure(f.text);
    }
    Value::Dict archive{{"$archiver", Value("NSKeyedArchiver")},
                        {"$version", Value(100000)},
                        {"$top", Value(Value::Dict{{"root", Value(top)}})},
                        {"$objects", Value(std::move(writer.objects))}};
    return Value(std::move(archive));
}

Result<std::string> archiveToBytes(const Value& root) {
    auto archive = archiveToPropertyList(root);
    if (!archive) return Result<std::string>::failure(archive.error());
    return writePropertyList(*archive, PlistFormat::Binary);
}

bool archiveToFile(const std::filesystem::path& path, const Value& root) {
    auto bytes = archiveToBytes(root);
    if (!bytes) {
        // The reason has been logged already, but without the path.
        logf("keyed archive %s not written", path.c_str());
        return false;
    }
    return writeFileAtomically(path, *bytes);
}

}  // namespace platform
