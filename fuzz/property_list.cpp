// Property lists of either format, as the profile's files are read; whatever reads must also
// write back in both formats without fault.
#include "fuzz_support.h"
#include "platform/storage/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::readPropertyList(fuzz::text(data, size));
    if (!value) return 0;
    (void)platform::writePropertyList(*value, platform::PlistFormat::Xml);
    (void)platform::writePropertyList(*value, platform::PlistFormat::Binary);
    return 0;
}
