/*
 * Writes an object to a main file and, less often, to a backup, and reads one such file back. A
 * save asked for on another thread is passed to the main run loop, where the count is raised
 * before the object is encoded. Loading treats each file by itself and answers null for one that
 * gives no object, which lets the caller go on to the next copy.
 */
#include "base/AbstractFileSaver.h"

#include "platform/core/log.h"
#include "platform/storage/damaged_file.h"
#include "platform/core/run_loop.h"
#include "platform/storage/keyed_archive.h"
#include "platform/storage/profile.h"

std::filesystem::path AbstractFileSaver::filePath(const std::string& basicFileName) {
    return platform::Profile::shared().documents() / (basicFileName + ".plist");
}

std::array<std::string, 2> AbstractFileSaver::filePathString(const std::string& basicFileName) {
    std::string principal = filePath(basicFileName).string();
    // For "scores" the paths end in "scores.plist" and "scores.plist.bak0"; loading tries them in
    // this order.
    return {principal, principal + ".bak" + std::to_string(0)};
}

void AbstractFileSaver::saveToDiskByFileName(const std::string& basicFileName) {
    platform::RunLoop& main = platform::RunLoop::main();
    std::shared_ptr<AbstractFileSaver> self = weak_from_this().lock();
    // An object that no shared_ptr owns cannot be kept alive for a queued save, so it is written
    // at once on the calling thread.
    if (main.isCurrentThread() || !self) {
        saveNowWithBasicFileName(basicFileName);
        return;
    }
    // The captured pointer keeps the object alive until the task runs; what is written is its
    // state at that moment, not at the call.
    main.post([self, basicFileName] { self->saveNowWithBasicFileName(basicFileName); });
}

void AbstractFileSaver::saveNowWithBasicFileName(const std::string& basicFileName) {
    // The archive holds this very object; it is shared for the time of the write only.
    std::shared_ptr<platform::Archivable> self = weak_from_this().lock();
    // The empty deleter keeps this temporary pointer from destroying an object it does not own.
    if (!self) self = std::shared_ptr<platform::Archivable>(this, [](platform::Archivable*) {});
    platform::Value dicionario(platform::Value::Dict{{"self", platform::Value(self)}});
    const auto paths = filePathString(basicFileName);
    // Counted before writing, so the archive carries the new count (wrapping like the 32-bit
    // counter it is, never overflowing).
    saveCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(saveCount) + 1u);
    for (int i = 0; i < 2; ++i) {
        // The divisors are 1 and 3: count 4 writes the main file only, count 6 writes both.
        if (saveCount % (2 * i + 1) == 0) platform::archiveToFile(paths[i], dicionario);
    }
}

std::shared_ptr<platform::Archivable> AbstractFileSaver::loadObjectFrom(const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    auto root = platform::unarchiveFile(path);
    if (!root) {
        platform::logf("Exception: %s   %s", "unarchive failed", root.error().c_str());
        return nullptr;
    }
    if (!root->isDict() || root->size() == 0) return nullptr;
    auto object = (*root)["self"].asObject();
    if (!object) platform::logf("%s holds no saved object; trying the next copy", path.c_str());
    return object;
}

void AbstractFileSaver::putAsideIfPresent(const std::string& path, const std::string& basicFileName) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) platform::moveDamagedFileAside(path, basicFileName);
}

// loadFromDisk calls reset on a fresh object, so a subclass without its own reset throws as soon
// as neither file gives an object.
void AbstractFileSaver::reset() { throw NotImplementedException(); }

void AbstractFileSaver::encode(platform::ArchiveEncoder& encoder) const { encoder.encodeInt("saveCount", saveCount); }

void AbstractFileSaver::decodeBase(AbstractFileSaver& object, platform::ArchiveDecoder& decoder) {
    object.saveCount = static_cast<std::int32_t>(decoder.decodeInt("saveCount"));
}
