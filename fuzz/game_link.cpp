// Game links as they reach the running game: the bytes a second process sends on the link
// socket (the first line is the message, within its limit), then the message read as the game
// reads it, the request to come to the front or a game link checked before anything acts on it.
#include "base/GameLink.h"
#include "fuzz_support.h"
#include "platform/services/link_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool tooLong = false;
    const auto line = platform::linkSocketLine(fuzz::text(data, size), platform::kMaxLinkBytes, &tooLong);
    if (line && (tooLong || line->size() > platform::kMaxLinkBytes || line->find('\n') != std::string::npos))
        __builtin_trap();
    // What `vantoro open` was given, whole, and what came over the socket.
    for (const std::string& message : {std::string(fuzz::text(data, size)), line.value_or(std::string())}) {
        if (message == platform::kBringToFrontRequest) continue;
        (void)hasGameLinkScheme(message);
        if (auto link = parseGameLink(message)) {
            if (link->id.empty() || link->id.size() > 64 || link->name.empty() || link->name.size() > 64) __builtin_trap();
            if (!hasGameLinkScheme(message)) __builtin_trap();
        }
    }
    return 0;
}
