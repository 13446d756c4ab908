// Property lists of either format, as the profile's files are read; whatever reads must also
// write back in both formats without fault and read back. In XML, what is written reads back the
// same: written again, it gives the very same bytes. The binary form only has to read back: the
// library reads a binary date's microseconds truncated, so each trip may move a date by one
// microsecond.
#include "fuzz_support.h"
#include "platform/storage/property_list.h"

namespace {

void roundTrip(const platform::Value& value, platform::PlistFormat format) {
    auto written = platform::writePropertyList(value, format);
    if (!written) return;  // a value this format cannot hold is refused, not mangled
    auto reread = platform::readPropertyList(*written);
    if (!reread) __builtin_trap();
    if (format == platform::PlistFormat::Binary) return;
    auto again = platform::writePropertyList(*reread, format);
    if (!again || *again != *written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::readPropertyList(fuzz::text(data, size));
    if (!value) return 0;
    roundTrip(*value, platform::PlistFormat::Xml);
    roundTrip(*value, platform::PlistFormat::Binary);
    return 0;
}
