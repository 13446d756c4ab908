// The user-defaults store: an in-memory dictionary loaded from and written to one binary
// property list.
#include "platform/storage/user_defaults.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/bundle.h"
#include "platform/core/log.h"
#include "platform/core/serial_queue.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"

namespace platform {

namespace {
// True when a property list can hold `value` below the top level.
bool storable(const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
        case Value::Kind::Object: return false;
        case Value::Kind::Array:
            for (const auto& item : value.asArray())
                if (!storable(item)) return false;
            return true;
        case Value::Kind::Dict:
            for (const auto& [key, item] : value.asDict())
                if (!storable(item)) return false;
            return true;
        default: return true;
    }
}

// The queue that writes stores in the background, for every store. A program that ends
// normally waits for its writes first.
SerialQueue& writerQueue() {
    static auto* queue = [] {
        auto* made = new SerialQueue("user defaults");
        std::atexit([] { writerQueue().drain(); });
        return made;
    }();
    return *queue;
}
}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

UserDefaults::~UserDefaults() {
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        queued = everQueued_;
    }
    if (queued) writerQueue().drain();
}

UserDefaults& UserDefaults::standard() {
    // One store per profile: the encrypted entries in it belong with that profile's keychain.
    static auto* mutex = new std::mutex();
    static auto* stores = new std::map<std::filesystem::path, std::unique_ptr<UserDefaults>>();
    const std::filesystem::path file = Profile::shared().preferences() / (Bundle::main().bundleIdentifier + ".plist");
    std::lock_guard lock(*mutex);
    auto& slot = (*stores)[file];
    if (!slot) slot = std::make_unique<UserDefaults>(file);
    return *slot;
}

void UserDefaults::load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    auto stored = readPropertyListFile(file_);
    if (stored && stored->isDict()) {
        values_ = std::move(*stored).asDict();
        return;
    }
    if (stored)
        logf("user defaults %s hold a value of kind %s, not a dictionary", file_.c_str(), stored->kindName());
    else
        logf("user defaults %s are damaged", file_.c_str());
    moveAside();
}

// A damaged file may still hold entries worth recovering by hand (the encrypted purchases):
// it goes out of the way, so the next write starts a new file instead of destroying it. When it
// cannot be moved, nothing is ever written over it.
void UserDefaults::moveAside() {
    if (!moveDamagedFileAside(file_, "user defaults")) keepFileUntouched_ = true;
}

Value UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::string(key));
    return it == values_.end() ? Value() : it->second;
}

bool UserDefaults::setObject(std::string_view key, Value value) {
    if (value.isNull()) {
        removeObject(key);
        return true;
    }
    if (!storable(value)) {
        logf("user defaults: value for \"%.*s\" cannot be stored", static_cast<int>(key.size()), key.data());
        return false;
    }
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    return true;
}

void UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
}

bool UserDefaults::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.count(std::string(key)) != 0;
}

std::int64_t UserDefaults::integer(std::string_view key) const { return object(key).asInteger(); }
bool UserDefaults::boolean(std::string_view key) const { return object(key).asBool(); }
double UserDefaults::real(std::string_view key) const { return object(key).asReal(); }
std::string UserDefaults::string(std::string_view key) const { return object(key).asString(); }
Bytes UserDefaults::data(std::string_view key) const { return object(key).asData(); }

void UserDefaults::setInteger(std::string_view key, std::int64_t value) { setObject(key, Value(value)); }
void UserDefaults::setBool(std::string_view key, bool value) { setObject(key, Value(value)); }
void UserDefaults::setDouble(std::string_view key, double value) { setObject(key, Value(value)); }
void UserDefaults::setString(std::string_view key, std::string_view value) { setObject(key, Value(value)); }
void UserDefaults::setData(std::string_view key, Bytes value) { setObject(key, Value::data(std::move(value))); }

bool UserDefaults::synchronize() {
    // One write at a time, each taking the values as they are when it begins, so that two
    // synchronisations never land out of order; changes meanwhile need not wait for the disk.
    std::lock_guard writing(writeMutex_);
    Value values;
    {
        std::lock_guard lock(mutex_);
        if (keepFileUntouched_) return false;
        writeQueued_ = false;
        values = Value(values_);
    }
    return writePropertyListFile(file_, values, PlistFormat::Binary);
}

void UserDefaults::synchronizeSoon() {
    {
        std::lock_guard lock(mutex_);
        if (writeQueued_ || keepFileUntouched_) return;  // the write not yet begun takes this change too
        writeQueued_ = everQueued_ = true;
    }
    writerQueue().async([this] { synchronize(); });
}

Value::Dict UserDefaults::dictionary() const {
    std::lock_guard lock(mutex_);
    return values_;
}

}  // namespace platform
