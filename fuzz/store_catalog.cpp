// The store's product catalogue: any JSON text. Every product taken has an id and a price
// that can be shown.
#include <cmath>

#include "fuzz_support.h"
#include "platform/services/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const platform::StoreProduct& p : platform::storeCatalogFrom(fuzz::text(data, size), "fuzz")) {
        if (!std::isfinite(p.price) || p.price < 0) __builtin_trap();
        (void)p.formattedPrice();
    }
    return 0;
}
