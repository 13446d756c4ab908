// The one reachability answer of the process.
#include "platform/net/reachability.h"

namespace platform {

Reachability& Reachability::shared() {
    static Reachability* instance = new Reachability();
    return *instance;
}

}  // namespace platform
