// The A/B tests document ("ab.json") as it arrives from the file server.
#include <string>

#include "fuzz_support.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ZoraduvAROverEvedeza::resetForTests();
    ZoraduvAROverEvedeza::sharedABTestManager().dataReceived(std::string(fuzz::text(data, size)));
    return 0;
}
