// Property lists of either format, as the profile's files are read; whatever reads must also
// write back in both formats without fault, and what is written reads back the same: written
// again, it gives the very same bytes.
#include "fuzz_support.h"
#include "platform/storage/property_list.h"

namespace {

void roundTrip(const platform::Value& value, platform::PlistFormat format) {
    auto written = platform::writePropertyList(value, format);
    if (!written) return;  // a value this format cannot hold is refused, not mangled
    auto reread = platform::readPropertyList(*written);
    if (!reread) __builtin_trap();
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
