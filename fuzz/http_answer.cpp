// An HTTP answer's head as curl hands it over, line by line, gathered into header fields and
// looked up as the game's callers do.
#include <vector>

#include "fuzz_support.h"
#include "platform/net/curl_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view head = fuzz::text(data, size);
    std::vector<platform::HttpHeaders::Field> fields;
    while (!head.empty()) {
        const size_t end = head.find('\n');
        const size_t length = end == std::string_view::npos ? head.size() : end + 1;
        platform::detail::addHeaderLine(fields, head.substr(0, length));
        head.remove_prefix(length);
    }
    platform::HttpHeaders headers;
    for (const auto& [name, value] : fields) headers.add(name, value);
    (void)headers.value("ETag");
    (void)headers.find("content-encoding");
    headers.set("Location", headers.value("location"));
    return 0;
}
