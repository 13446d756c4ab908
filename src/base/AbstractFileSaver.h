// AbstractFileSaver: the base of an object that saves itself whole as a keyed archive in the
// documents folder, "<name>.plist", holding the dictionary {"self": the object}. Every third
// save also rewrites a backup, "<full path of the main file>.bak0"; loading takes the first of
// the two that holds the object, so a damaged main file costs at most the last two saves.
//
// A subclass names its archive class, encodes its own fields after the base's (encode calls
// AbstractFileSaver::encode, its decoding function calls decodeBase), implements reset, and is
// made with loadFromDisk<Subclass>(its class name).
// Saves run on the main run loop; loading runs where it is called.
// Depends on: platform storage (profile, keyed archives), platform core (run loop, log).
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/storage/archivable.h"
#include "platform/storage/plist_value.h"

// What the base's reset raises: a subclass must replace it.
class NotImplementedException : public std::logic_error {
public:
    NotImplementedException() : std::logic_error("Child class has to implement this one") {}
    static constexpr const char* kName = "Not implemented Exception";
};

class AbstractFileSaver : public platform::Archivable, public std::enable_shared_from_this<AbstractFileSaver> {
public:
    AbstractFileSaver() = default;  // init: saveCount 0

    std::int32_t saveCount = 0;

    // Saves now on the main run loop's thread; from any other thread, one save is queued there.
    void saveToDiskByFileName(const std::string& basicFileName);
    // The save itself: count it, write the main file, and the backup on every third save.
    // Write failures are ignored (and logged by the storage layer).
    void saveNowWithBasicFileName(const std::string& basicFileName);

    // The stored object of class T from the main file, else from the backup; when neither holds
    // one, a new T with its defaults (reset). A main file that cannot be read, whose root is not
    // a non-empty dictionary, or whose "self" is not a T, gives way to the backup; such a file
    // is kept aside (".damaged") so that no later save writes over it.
    template <class T>
    static std::shared_ptr<T> loadFromDisk(const std::string& basicFileName) {
        for (const auto& path : filePathString(basicFileName)) {
            if (auto stored = std::dynamic_pointer_cast<T>(loadObjectFrom(path))) return stored;
            putAsideIfPresent(path, basicFileName);
        }
        auto fresh = std::make_shared<T>();
        fresh->reset();
        return fresh;
    }

    // Moves a file that is there but gave no object aside.
    static void putAsideIfPresent(const std::string& path, const std::string& basicFileName);
    // The main file in the profile's documents folder.
    static std::filesystem::path filePath(const std::string& basicFileName);
    // [main file, backup file].
    static std::array<std::string, 2> filePathString(const std::string& basicFileName);

    // Sets the subclass's defaults. The base raises NotImplementedException.
    virtual void reset();

    // Archivable: the base stores "saveCount".
    void encode(platform::ArchiveEncoder& encoder) const override;
    // initWithCoder's part for the base: reads "saveCount" into `object`.
    static void decodeBase(AbstractFileSaver& object, platform::ArchiveDecoder& decoder);

private:
    // The "self" object of the archive at `path`, or nullptr (logged) when there is none.
    static std::shared_ptr<platform::Archivable> loadObjectFrom(const std::string& path);
};
