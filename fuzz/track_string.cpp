// Track strings: a recorded run as it comes in a cloud item (Latin-1 text of gzipped JSON).
// The input is taken as the gzip bytes, so the fuzzer reaches the JSON inside; a decoded run
// must encode again.
#include "Multiplayer/DataHelper.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string track = DataHelper::getStringFromGZipData(fuzz::text(data, size));
    auto run = SerializedClassesHelper::convertStringToDataPoint(track);
    if (run) (void)SerializedClassesHelper::convertDataPointsArrayToData(&*run);
    // The same bytes as a track string's own text (not Latin-1 mapped).
    (void)SerializedClassesHelper::convertStringToDataPoint(fuzz::text(data, size));
    return 0;
}
