// Keyed archives (the profile's archived objects): any bytes, any object graph. An archive that
// is read writes back to one that reads back the same (written again, the same bytes). Read as
// its objects' fields (as the achievements are read), every object referred to is one of them.
#include "fuzz_support.h"
#include "platform/storage/keyed_archive.h"

namespace {
// Whether every object `value` refers to is in `objects`.
bool referencesHold(const platform::Value& value, const platform::ArchivedFields& archive) {
    if (value.isUid()) return archive.objects.count(value.asUid().index) != 0;
    for (const auto& item : value.asArray())
        if (!referencesHold(item, archive)) return false;
    for (const auto& [key, item] : value.asDict())
        if (!referencesHold(item, archive)) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (auto fields = platform::unarchiveBytesAsFields(fuzz::text(data, size))) {
        if (!referencesHold(fields->root, *fields)) __builtin_trap();
        for (const auto& [index, object] : fields->objects)
            if (!referencesHold(platform::Value(object), *fields) || !object.count("$classname")) __builtin_trap();
    }
    auto root = platform::unarchiveBytes(fuzz::text(data, size));
    if (!root) return 0;
    auto written = platform::archiveToBytes(*root);
    if (!written) return 0;  // a graph an archive cannot hold is refused
    auto reread = platform::unarchiveBytes(*written);
    if (!reread) __builtin_trap();
    auto again = platform::archiveToBytes(*reread);
    if (!again || *again != *written) __builtin_trap();
    return 0;
}
