// Runs one request through either path of the client, so the same table of cases checks both:
// synchronously on the calling thread, or asynchronously with the answer on the main run loop.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "local_servers.h"
#include "platform/net/http_client.h"

namespace nettest {

enum class Mode { sync, async };

inline void PrintTo(Mode mode, std::ostream* os) { *os << (mode == Mode::sync ? "sync" : "async"); }

inline std::string modeName(const testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::sync ? "Sync" : "Async";
}

inline platform::HttpResponse fetch(Mode mode, platform::HttpClient& client, platform::HttpRequest request) {
    if (mode == Mode::sync) return client.perform(request);
    std::optional<platform::HttpResponse> answer;
    int calls = 0;
    auto task = client.start(std::move(request), [&](platform::HttpResponse response) {
        ++calls;
        answer = std::move(response);
    });
    EXPECT_TRUE(pumpMainLoopUntil([&] { return answer.has_value(); })) << "no answer came";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(task->isFinished());
    return answer.value_or(platform::HttpResponse{});
}

}  // namespace nettest
