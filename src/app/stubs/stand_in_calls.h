// What the stand-ins of other subsystems were asked, in order ("GameLevelManager.trySyncAllGames"),
// so tests can check the order in which the shell calls its neighbours. Main thread only.
#pragma once
#include <string>
#include <vector>

namespace app_stubs {

inline std::vector<std::string>& standInCalls() {
    static auto* calls = new std::vector<std::string>();
    return *calls;
}
inline void recordCall(std::string call) { standInCalls().push_back(std::move(call)); }

}  // namespace app_stubs
