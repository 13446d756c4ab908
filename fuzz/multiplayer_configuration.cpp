// The multiplayer configuration document as it arrives from the file server.
#include <string>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MultiplayerConfiguration::resetForTests();
    MultiplayerConfiguration::sharedMultiplayerConfiguration().dataReceived(std::string(fuzz::text(data, size)));
    return 0;
}
